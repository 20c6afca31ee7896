#pragma once
// Real servers for the server's tests, each on a private free loopback port
// in a temporary folder: pfand-services, redis-server, redis-sentinel. Output
// goes to a log file in the folder (a pipe nobody reads would stall a server
// under load). Every wait is bounded and only a hang reaches the bound.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace server_test {

using namespace std::chrono_literals;

std::filesystem::path makeTempFolder(const std::string& name);
int freePort();
// One command to a Redis or Sentinel on a loopback port; the reply as text ("" without one).
std::string redisCommand(int port, const std::vector<std::string>& args);

class Process {
public:
    Process(std::vector<std::string> args, std::filesystem::path log);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    void signal(int number);
    // Waits for the exit (bounded); true when it exited.
    bool waitExit(std::chrono::milliseconds limit = 30s);
    void kill();  // SIGKILL and reap
    std::string log() const;
    // Waits until the log holds text (or the process ended, or the bound).
    bool waitForLog(const std::string& text, std::chrono::milliseconds limit = 30s);

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::filesystem::path log_;
};

// redis-server with AOF and appendfsync always, as the server's documentation ships it.
class Redis {
public:
    explicit Redis(std::filesystem::path folder, int port = 0, std::optional<int> replicaOf = std::nullopt);
    int port() const { return port_; }
    void start();
    void kill() { process_.reset(); }  // SIGKILL: what was acknowledged must be in the AOF
    void stop();                       // SIGTERM
    // SIGSTOP and SIGCONT: connections stay open and nothing is answered meanwhile.
    void freeze() { process_->signal(SIGSTOP); }
    void thaw() { process_->signal(SIGCONT); }
    bool waitReady(std::chrono::milliseconds limit = 30s);
    // One command through redis-cli's protocol, for checks; the reply as text.
    std::string command(const std::vector<std::string>& args) { return redisCommand(port_, args); }
    std::string log() const;  // of every start

private:
    std::filesystem::path folder_;
    int port_;
    std::optional<int> replicaOf_;
    std::unique_ptr<Process> process_;
};

class Sentinel {
public:
    Sentinel(std::filesystem::path folder, int primaryPort, int quorum);
    int port() const { return port_; }
    std::string log() const { return process_->log(); }

private:
    int port_;
    std::unique_ptr<Process> process_;
};

// pfand-services with the given options; the port is the free one it names.
class Services {
public:
    Services(std::filesystem::path folder, std::vector<std::string> options);
    ~Services();
    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void kill();   // SIGKILL, mid-request as it may be
    void stop();   // SIGTERM and wait
    std::string log() const { return process_ ? process_->log() : std::string(); }
    std::unique_ptr<httplib::Client> client() const;

private:
    std::filesystem::path folder_;
    std::unique_ptr<Process> process_;
    int port_ = 0;
};

// One installation: an Ed25519 key pair and what signing in gave it.
struct Device {
    Device();
    unsigned char publicKey[32];
    unsigned char secretKey[64];
    std::string publicHex() const;
    std::string sign(const std::string& message) const;  // hex

    std::string token;
    std::string playerId;
    std::string recoveryCode;
};

struct Answer {
    int status = 0;
    nlohmann::json body;
    std::string raw;
    httplib::Headers headers;
    std::string header(const std::string& name) const;
    std::string code() const;  // the error code, or ""
};

Answer send(httplib::Client& c, const std::string& method, const std::string& path, const std::string& body = "",
            httplib::Headers headers = {}, const std::string& contentType = "application/json");
Answer sendAs(httplib::Client& c, const Device& d, const std::string& method, const std::string& path,
              const std::string& body = "", httplib::Headers headers = {});

// Challenge and sign-in; extra fields go into the sign-in body. Fills the device on success.
Answer signIn(httplib::Client& c, Device& d, nlohmann::json extra = nlohmann::json::object());
Answer postScore(httplib::Client& c, const Device& d, const std::string& board, const std::string& score,
                 const std::string& key);

std::string bundleText(int marker);

}  // namespace server_test
