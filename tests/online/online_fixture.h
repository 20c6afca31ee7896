#pragma once
// The game against a real pfand-services: the server on a private free port
// (the server tests' harness) behind a proxy that keeps the game's address
// while the server is stopped, killed and started again on the same store; a
// copy of the game's data that points game_services_url at the proxy; and the
// text runner in a data folder per device.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "online/runner_process.h"
#include "online/tcp_proxy.h"
#include "server/server_harness.h"

namespace online_test {

inline const std::string kBoard = "LB_MOST_MONEY_0001";

// One thread that starts every server of a test: a server dies with the thread
// that started it (the harness asks the system so), so a restart from the
// proxy's short-lived threads goes through here.
class ServerKeeper {
public:
    ServerKeeper() : thread_([this] { loop(); }) {}
    ~ServerKeeper() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Runs task on the keeper's thread and returns once it has run.
    void run(std::function<void()> task) {
        std::packaged_task<void()> job(std::move(task));
        auto done = job.get_future();
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_all();
        done.get();
    }

private:
    void loop() {
        for (;;) {
            std::packaged_task<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

class OnlineGame : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = server_test::makeTempFolder("online");
        assets_ = folder_ / "assets";
        std::filesystem::copy(PFAND_TEST_ASSETS_DIR, assets_, std::filesystem::copy_options::recursive);
        nlohmann::json settings = nlohmann::json::parse(std::ifstream(assets_ / "settings.json"));
        settings["game_services_url"] = proxy_.url();
        std::ofstream(assets_ / "settings.json") << settings.dump(2);
        startServer();
    }
    void TearDown() override {
        keeper_.run([this] { server_.reset(); });
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // (Re)starts the server on the same store; the proxy sends there from now on.
    void startServer() {
        keeper_.run([this] {
            server_ = std::make_unique<server_test::Services>(
                folder_, std::vector<std::string>{"--store", "sqlite", "--db", (folder_ / "services.sqlite").string()});
        });
        ASSERT_TRUE(server_->started()) << server_->log();
        proxy_.setBackend(server_->port());
    }
    void stopServer() {
        proxy_.setBackend(0);
        keeper_.run([this] { server_.reset(); });
    }
    void killServer() {
        server_->kill();
        proxy_.setBackend(0);
    }

    std::unique_ptr<RunnerProcess> device(const std::string& name) {
        return std::make_unique<RunnerProcess>(assets_, folder_ / name);
    }

    // What the server says, asked past the game.
    nlohmann::json get(const std::string& path) {
        auto client = server_->client();
        server_test::Answer a = server_test::send(*client, "GET", path);
        EXPECT_EQ(a.status, 200) << path << ": " << a.raw;
        return a.body;
    }
    nlohmann::json topPage(const std::string& period = "all") { return get("/v1/leaderboards/" + kBoard + "?period=" + period); }

    ServerKeeper keeper_;
    std::filesystem::path folder_;
    std::filesystem::path assets_;
    TcpProxy proxy_;
    std::unique_ptr<server_test::Services> server_;
};

// The value a `print` line shows: "NAME = VALUE".
inline std::string printed(const std::string& output, const std::string& name) {
    const std::string start = name + " = ";
    const auto at = output.find(start);
    if (at == std::string::npos) return "(not printed)";
    const auto end = output.find('\n', at);
    return output.substr(at + start.size(), end - at - start.size());
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace online_test
