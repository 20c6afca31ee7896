// pfand-services: the game's game-services server. See server/API.md for the
// protocol and `pfand-services --help` for the options.
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include "api.h"
#include "http_front.h"
#include "identity.h"
#include "options.h"
#include "redis_store.h"
#include "score_bound.h"
#include "sqlite_store.h"

namespace {

pfs::HttpFront* gFront = nullptr;

void printScoreBound(const pfs::ScoreBoundRules& r) {
    std::printf("J best cash per press        %lld\n", static_cast<long long>(r.bestPressCash));
    std::printf("R presses per second         %g\n", r.pressesPerSecond);
    std::printf("F tower floors sold          %lld\n", static_cast<long long>(r.maxFloors));
    std::printf("I income per floor           %lld\n", static_cast<long long>(r.incomePerFloor));
    std::printf("P_tower seconds              %g\n", r.towerPeriodSeconds);
    std::printf("P_interest seconds           %g\n", r.interestPeriodSeconds);
    std::printf("r highest interest rate      %g\n", r.highestRate);
    std::printf("D deposit cap                %lld\n", static_cast<long long>(r.depositCap));
    std::printf("A ordinary bank ceiling      %lld\n", static_cast<long long>(r.ordinaryBankCeiling));
    std::printf("E one-time cash              %lld\n", static_cast<long long>(r.oneTimeCash));
    for (long long dt : {0LL, 60LL, 3600LL, 86400LL})
        std::printf("bound(0, %lld s)              %lld\n", dt, static_cast<long long>(pfs::scoreBound(r, 0, dt)));
}

}  // namespace

int main(int argc, char** argv) {
    // SIGTERM and SIGINT end the serving loop (requests in flight finish
    // first); blocked before any thread starts, so only the waiter takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string error;
    bool help = false;
    const auto options = pfs::parseOptions(argc, argv, error, help);
    if (!options) {
        (help ? std::cout : std::cerr) << (help ? "" : "pfand-services: ") << error << std::endl;
        return help ? 0 : 2;
    }
    if (options->printScoreBound) {
        printScoreBound(pfs::ScoreBoundRules::fromGame(options->pressesPerSecond));
        return 0;
    }
    if (!pfs::initIdentity()) {
        std::cerr << "pfand-services: libsodium cannot start" << std::endl;
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // Each SQLite connection is used by one thread at a time (the writer, or a
    // reader it was lent to), so SQLite's own locks around every call are not
    // needed, nor its count of memory in use.
    sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

    std::unique_ptr<pfs::Store> store;
    try {
        if (options->store == "redis") store = std::make_unique<pfs::RedisStore>(options->redis);
        else store = std::make_unique<pfs::SqliteStore>(pfs::SqliteStore::Options{options->database});
    } catch (const pfs::StoreUnavailable& e) {
        std::cerr << "pfand-services: " << e.what() << std::endl;
        return 1;
    }
    pfs::Api api(*store, *options);
    pfs::HttpFront front(api, *options);
    if (!front.bind(error)) {
        std::cerr << "pfand-services: " << error << std::endl;
        return 1;
    }
    // The first line names the address, for scripts and tests that asked for any free port.
    std::cout << "pfand-services: serving " << front.address() << " on the " << store->engine() << " store"
              << std::endl;

    gFront = &front;
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        gFront->stop();
    });
    front.serve();
    if (waiter.joinable()) {
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
    }
    std::cout << "pfand-services: stopped" << std::endl;
    return 0;
}
