// Saving and loading the game's 69 keys, beside the floor they cannot beat: 69 bare
// PBKDF2-HMAC-SHA1 derivations with the save files' parameters (every file has its
// own salt, so every Save and Load derives its own key).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <variant>

#include "persistence/SaveStore.h"
#include "persistence/json_writer.h"
#include "persistence/save_file_codec.h"
#include "platform/settings.h"

namespace {

using Value = std::variant<bool, std::int32_t, std::int64_t, float, SaveStore::Text>;

struct SavedKey {
    const char* key;
    Value value;  // of the key's type, as a game in progress might hold it
};

// The game's key table, in its save order.
const std::array<SavedKey, 69> gameKeys = {{
    {"erst.txt", true},
    {"Sprache.txt", std::int32_t{1}},
    {"energie3.txt", std::int32_t{87}},
    {"Hunger3.txt", std::int32_t{64}},
    {"Leben3.txt", std::int32_t{100}},
    {"Geld3.txt", std::int64_t{1234567}},
    {"BankGeld3.txt", std::int64_t{1000000}},
    {"Anticheat3.txt", std::int64_t{1234567}},
    {"Level3.txt", std::int32_t{17}},
    {"benötigtxp3.txt", 2450.5f},
    {"XP3.txt", 1333.3334f},
    {"giftbox12.txt", true},
    {"riddle3.txt", false},
    {"Premium3.txt", true},
    {"Delux3.txt", false},
    {"Fahrad3.txt", true},
    {"Toyotaa3.txt", true},
    {"BWM3.txt", false},
    {"Teslor3.txt", false},
    {"Apacha3.txt", false},
    {"Teleporter3.txt", false},
    {"Hoboday.txt", true},
    {"Hoboday2.txt", false},
    {"Hoboday3.txt", false},
    {"Hoboday4.txt", false},
    {"Hoboday5.txt", false},
    {"Hoboday6.txt", false},
    {"Hoboday7.txt", false},
    {"Hoboday8.txt", false},
    {"Hoboday9.txt", false},
    {"Hoboday10.txt", false},
    {"Hoboday11.txt", false},
    {"Hoboday12.txt", false},
    {"OpenBeta.txt", false},
    {"OpenBeta2.txt", true},
    {"OpenBeta3.txt", false},
    {"OpenBeta4.txt", false},
    {"OpenBeta5.txt", false},
    {"OpenBeta6.txt", false},
    {"OpenBeta7.txt", false},
    {"OpenBeta8.txt", false},
    {"OpenBeta9.txt", false},
    {"OpenBeta10.txt", false},
    {"OpenBeta11.txt", false},
    {"OpenBeta12.txt", false},
    {"ClosedBeta.txt", false},
    {"ClosedBeta2.txt", false},
    {"ClosedBeta3.txt", true},
    {"ClosedBeta4.txt", false},
    {"ClosedBeta5.txt", false},
    {"ClosedBeta6.txt", false},
    {"ClosedBeta7.txt", false},
    {"ClosedBeta8.txt", false},
    {"ClosedBeta9.txt", false},
    {"ClosedBeta10.txt", false},
    {"ClosedBeta11.txt", false},
    {"ClosedBeta12.txt", false},
    {"Eventhobo_3.txt", true},
    {"Eventhobo2_3.txt", false},
    {"Ersterrewardgenommen_3.txt", true},
    {"Zweiterrewardgenommen_3.txt", false},
    {"Dritterrewardgenommen_3.txt", false},
    {"Namemerken.txt", SaveStore::Text{"ClosedBeta"}},
    {"Warten.txt", false},
    {"Hilfsbool.txt", true},
    {"Etagen", std::int32_t{42}},
    {"Namehaben", true},
    {"Name", SaveStore::Text{"Turm \xC3\xBC" "ber der Stadt"}},
    {"Lautstaercke", 0.75f},
}};

// A data folder of its own, on the file system of the system's temporary folder.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pfand-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        platform::setDataDir(path_);
        platform::settings().loadFile(std::filesystem::path(PFAND_ASSETS_DIR) / "settings.json");
        SaveStore::setEncoding(true);
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

private:
    std::filesystem::path path_;
};

void saveAll() {
    for (const auto& entry : gameKeys) {
        bool saved = std::visit([&](const auto& value) { return SaveStore::Save(entry.key, value); }, entry.value);
        if (!saved) std::abort();
    }
}

void Pbkdf2Floor(benchmark::State& state) {
    const std::string password = platform::settings().textOr("save_password", "Pfand12345");
    std::array<unsigned char, 32> salt{};
    std::array<unsigned char, 32> key{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < gameKeys.size(); ++i) {
            salt[0] = static_cast<unsigned char>(i);
            PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt.data(),
                                   static_cast<int>(salt.size()), 1000, static_cast<int>(key.size()), key.data());
            benchmark::DoNotOptimize(key);
        }
    }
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
    for (auto _ : state) {
        for (const auto& entry : gameKeys) {
            const std::string json = std::visit([](const auto& value) { return persistence::jsonOf(value); }, entry.value);
            benchmark::DoNotOptimize(persistence::encodeSaveFile(json, password, *persistence::freshCipherInputs()));
        }
    }
}

void Load69Keys(benchmark::State& state) {
    BenchFolder folder;
    saveAll();
    for (auto _ : state) {
        for (const auto& entry : gameKeys) {
            std::visit(
                [&](const auto& value) {
                    using T = std::decay_t<decltype(value)>;
                    benchmark::DoNotOptimize(SaveStore::Load<T>(entry.key));
                },
                entry.value);
        }
    }
}

}  // namespace

// Wall time, as the file syncs of a save wait for the disk rather than use the CPU;
// a warm-up lets the processor settle before the floor, which runs first.
#define SAVE_BENCHMARK(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5)
SAVE_BENCHMARK(Pbkdf2Floor);
SAVE_BENCHMARK(Save69Keys);
SAVE_BENCHMARK(Save69KeysUnbatched);
SAVE_BENCHMARK(Encode69Keys);
SAVE_BENCHMARK(Load69Keys);

BENCHMARK_MAIN();
