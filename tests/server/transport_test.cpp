// TLS from certificate files, and plain HTTP only on loopback.
#include <gtest/gtest.h>

#include <cstdlib>

#include "server/server_harness.h"

namespace server_test {
namespace {

// Each test gets its own folder for databases, keys and logs. Servers are locals of the test body,
// so they are gone before TearDown removes the folder.
class Transport : public ::testing::Test {
protected:
    void SetUp() override { folder_ = makeTempFolder("transport"); }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path folder_;
};

TEST_F(Transport, ServesTlsFromTheGivenCertificateFiles) {
    const std::string cert = (folder_ / "cert.pem").string(), key = (folder_ / "key.pem").string();
    // -nodes leaves the key unencrypted, so the server can read it without a passphrase.
    const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                             "-subj /CN=127.0.0.1 -keyout " + key + " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    Services services(folder_, {"--db", (folder_ / "s.sqlite").string(), "--tls-cert", cert, "--tls-key", key});
    ASSERT_TRUE(services.started()) << services.log();
    EXPECT_NE(services.log().find("https://127.0.0.1:"), std::string::npos);

    httplib::SSLClient tls("127.0.0.1", services.port());
    tls.enable_server_certificate_verification(false);  // self-signed for the test
    auto health = tls.Get("/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    httplib::Client plain("127.0.0.1", services.port());
    // A TLS port may drop a plain request or answer it with an error; both pass, and the timeout
    // bounds a silent one.
    plain.set_read_timeout(5);
    auto refused = plain.Get("/v1/health");
    EXPECT_TRUE(!refused || refused->status != 200);
}

TEST_F(Transport, PlainHttpOffLoopbackAndHalfACertificateAreRefusedAtStart) {
    // The third row is about option parsing rather than transport: a rate that isn't a number must
    // also end the start with a message.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--host", "0.0.0.0"}, {"--tls-cert", "cert.pem"}, {"--rate-per-player", "lots"}}) {
        std::vector<std::string> args{PFAND_SERVICES_BINARY, "--db", (folder_ / "s.sqlite").string()};
        args.insert(args.end(), options.begin(), options.end());
        Process p(args, folder_ / "refused.log");
        ASSERT_TRUE(p.waitExit());
        EXPECT_NE(p.log().find("pfand-services: "), std::string::npos) << p.log();
        EXPECT_EQ(p.log().find("serving"), std::string::npos);
    }
}

TEST_F(Transport, ASecondServerOnAPortInUseRefusesToStart) {
    Services first(folder_, {"--db", (folder_ / "first.sqlite").string()});
    ASSERT_TRUE(first.started()) << first.log();
    // A bare Process is used because Services asks for port 0 and waits for a serving line. The
    // second server has its own database, so the port is all the two compete for.
    Process second({PFAND_SERVICES_BINARY, "--port", std::to_string(first.port()), "--db", (folder_ / "second.sqlite").string()},
                   folder_ / "second.log");
    ASSERT_TRUE(second.waitExit());
    EXPECT_NE(second.log().find("cannot bind 127.0.0.1:" + std::to_string(first.port())), std::string::npos)
        << second.log();
}

}  // namespace
}  // namespace server_test
