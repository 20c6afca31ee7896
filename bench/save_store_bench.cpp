// Saving and loading the game's 69 keys, beside the floor they cannot beat: 69 bare
// PBKDF2-HMAC-SHA1 derivations with the save files' parameters (every file has its
// own salt, so every Save and Load derives its own key). The autosave's main-thread
// cost should stay under 1 ms; the parallel start load within 1.3 times the floor
// divided by the "cores" counter; the whole autosave, which encodes its keys on
// every core as the load decodes them, about the floor divided by the cores plus
// one sync of the disk (Save69Keys less Encode69Keys shows what the files cost).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <variant>

#include "persistence/SaveStore.h"
#include "persistence/json_writer.h"
#include "persistence/on_all_cores.h"
#include "persistence/parallel_load.h"
#include "persistence/save_file_codec.h"
#include "persistence/save_keys.h"
#include "persistence/save_worker.h"
#include "platform/settings.h"

namespace {

// A game in progress: every saved variable set to a value of its type, so that the
// files have realistic sizes. The keys and their order are the game's key table.
void fillSavedVariables() {
    int n = 0;
    for (const auto& row : persistence::savedKeys()) {
        ++n;
        std::visit(
            [n](auto* where) {
                using T = std::remove_pointer_t<decltype(where)>;
                if constexpr (std::is_same_v<T, bool>) *where = n % 3 == 0;
                else if constexpr (std::is_same_v<T, SaveStore::Text>) *where = "Turm \xC3\xBC" "ber der Stadt";
                else *where = static_cast<T>(1234567 * n);
            },
            row.variable);
    }
}

// A data folder of its own, on the file system of the system's temporary folder.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pfand-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        platform::setDataDir(path_);
        platform::settings().loadFile(std::filesystem::path(PFAND_ASSETS_DIR) / "settings.json");
        SaveStore::setEncoding(true);
        fillSavedVariables();
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

private:
    std::filesystem::path path_;
};

void saveAll() {
    for (const auto& row : persistence::savedKeys()) {
        bool saved = std::visit([&](auto* where) { return SaveStore::Save(row.key, *where); }, row.variable);
        if (!saved) std::abort();
    }
}

void Pbkdf2Floor(benchmark::State& state) {
    const std::string password = platform::settings().textOr("save_password", "Pfand12345");
    std::array<unsigned char, 32> salt{};
    std::array<unsigned char, 32> key{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < persistence::savedKeys().size(); ++i) {
            salt[0] = static_cast<unsigned char>(i);
            PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt.data(),
                                   static_cast<int>(salt.size()), 1000, static_cast<int>(key.size()), key.data());
            benchmark::DoNotOptimize(key);
        }
    }
}

// The floor spread over every core as the start load spreads its keys: shows what
// the machine (and OpenSSL's locking) allows in parallel.
void Pbkdf2FloorParallel(benchmark::State& state) {
    const std::string password = platform::settings().textOr("save_password", "Pfand12345");
    const std::size_t cores = persistence::usableCores();
    for (auto _ : state) {
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            std::array<unsigned char, 32> salt{};
            std::array<unsigned char, 32> key{};
            for (std::size_t i = next++; i < persistence::savedKeys().size(); i = next++) {
                salt[0] = static_cast<unsigned char>(i);
                PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt.data(),
                                       static_cast<int>(salt.size()), 1000, static_cast<int>(key.size()), key.data());
                benchmark::DoNotOptimize(key);
            }
        };
        std::vector<std::thread> threads;
        for (std::size_t t = 1; t < cores; ++t) threads.emplace_back(work);
        work();
        for (auto& thread : threads) thread.join();
    }
    state.counters["cores"] = static_cast<double>(cores);
}

// As the game saves: all keys in one batch, their files put in place together.
void Save69Keys(benchmark::State& state) {
    BenchFolder folder;
    for (auto _ : state) {
        SaveStore::Batch batch;
        saveAll();
        if (!batch.commit()) std::abort();
    }
}

// Each key on its own, its file synced and put in place before the next.
void Save69KeysUnbatched(benchmark::State& state) {
    BenchFolder folder;
    for (auto _ : state) saveAll();
}

// Save without the file system: JSON, fresh salt and IV, key derivation, cipher and
// Base64. Shows how much of a save is the format and how much the disk.
void Encode69Keys(benchmark::State& state) {
    const std::string password = platform::settings().textOr("save_password", "Pfand12345");
    fillSavedVariables();
    for (auto _ : state) {
        for (const auto& row : persistence::savedKeys()) {
            const std::string json = std::visit([](auto* where) { return persistence::jsonOf(*where); }, row.variable);
            benchmark::DoNotOptimize(persistence::encodeSaveFile(json, password, *persistence::freshCipherInputs()));
        }
    }
}

void Load69Keys(benchmark::State& state) {
    BenchFolder folder;
    saveAll();
    for (auto _ : state) {
        for (const auto& row : persistence::savedKeys()) {
            std::visit(
                [&](auto* where) {
                    using T = std::remove_pointer_t<decltype(where)>;
                    benchmark::DoNotOptimize(SaveStore::Load<T>(row.key));
                },
                row.variable);
        }
    }
}

// The autosave as the game runs it, on the main thread: take the values of the
// frame and hand them to the worker. The wait for the worker is outside the timing.
void AutosaveMainThread(benchmark::State& state) {
    BenchFolder folder;
    auto& worker = persistence::SaveWorker::instance();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        worker.submit(persistence::takeSnapshot());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        worker.wait();
    }
    state.counters["cores"] = static_cast<double>(persistence::usableCores());
}

// The whole autosave: values taken, 69 files encoded on every core and put in place
// by the worker, as one batch with one sync.
void AutosaveWhole(benchmark::State& state) {
    BenchFolder folder;
    auto& worker = persistence::SaveWorker::instance();
    for (auto _ : state) {
        worker.submit(persistence::takeSnapshot());
        worker.wait();
    }
    state.counters["cores"] = static_cast<double>(persistence::usableCores());
}

// The start load: every key but the marker read on all cores, as the game
// does before its first frame (the applying on the main thread is negligible).
void StartLoadParallel(benchmark::State& state) {
    BenchFolder folder;
    saveAll();
    for (auto _ : state) benchmark::DoNotOptimize(persistence::readSavedKeys());
    state.counters["cores"] = static_cast<double>(persistence::usableCores());
}

}  // namespace

// Wall time, as the file syncs of a save wait for the disk rather than use the CPU;
// a warm-up lets the processor settle before the floor, which runs first.
#define SAVE_BENCHMARK(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5)
SAVE_BENCHMARK(Pbkdf2Floor);
SAVE_BENCHMARK(Pbkdf2FloorParallel);
SAVE_BENCHMARK(Save69Keys);
SAVE_BENCHMARK(Save69KeysUnbatched);
SAVE_BENCHMARK(Encode69Keys);
SAVE_BENCHMARK(Load69Keys);
// Manual time: only the main thread's part counts, a fixed number of autosaves.
BENCHMARK(AutosaveMainThread)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(40);
SAVE_BENCHMARK(AutosaveWhole);
SAVE_BENCHMARK(StartLoadParallel);

BENCHMARK_MAIN();
