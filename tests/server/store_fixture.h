#pragma once
// One pfand-services on either store, for the tests that run the same table
// against both: SQLite in a temporary file, or a private redis-server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server/server_harness.h"

namespace server_test {

class StoreFixture : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        folder_ = makeTempFolder("server-" + GetParam());
        if (GetParam() == "redis") redis_ = std::make_unique<Redis>(folder_ / "redis");
        start();
    }
    void TearDown() override {
        client_.reset();  // an idle keep-alive connection would hold the server's stop
        services_.reset();
        redis_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::vector<std::string> storeOptions() const {
        if (GetParam() == "redis") return {"--store", "redis", "--redis", "127.0.0.1:" + std::to_string(redis_->port())};
        return {"--store", "sqlite", "--db", (folder_ / "services.sqlite").string()};
    }
    // (Re)starts the server on the same store with these options besides.
    void start(std::vector<std::string> extra = {}) {
        client_.reset();
        services_.reset();
        std::vector<std::string> options = storeOptions();
        options.insert(options.end(), extra.begin(), extra.end());
        services_ = std::make_unique<Services>(folder_, options);
        ASSERT_TRUE(services_->started()) << services_->log();
        client_ = services_->client();
    }

    std::filesystem::path folder_;
    std::unique_ptr<Redis> redis_;
    std::unique_ptr<Services> services_;
    std::unique_ptr<httplib::Client> client_;
};

inline std::string storeName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace server_test
