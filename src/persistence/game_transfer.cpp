#include "persistence/game_transfer.h"

#include <memory>

#include "persistence/backups.h"
#include "persistence/parallel_load.h"
#include "persistence/savesystem.h"
#include "platform/debug_log.h"

namespace persistence {

namespace {
// Lines the store writes while it runs, so that a failure can name its cause.
class ErrorLines {
public:
    ErrorLines() : sink_(std::make_shared<platform::RecordingLogSink>()) { platform::log::addSink(sink_); }
    ~ErrorLines() { platform::log::removeSink(sink_); }
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;
    std::string text() const {
        std::string joined;
        for (const auto& line : sink_->lines())
            if (line.level == platform::LogLevel::error) joined += (joined.empty() ? "" : "; ") + line.text;
        return joined;
    }

private:
    std::shared_ptr<platform::RecordingLogSink> sink_;
};
// A game put in place counts its time away from now on: the time since its
// bundle was taken was spent in another game, and a backup restored again and
// again must not pay the earnings of a closed game each time.
std::vector<SavedValue> startingNow(std::vector<SavedValue> values, std::int64_t now) {
    const auto& keys = savedKeys();
    for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) {
        const auto* where = std::get_if<std::int64_t*>(&keys[i].variable);
        if (where && *where == &savesystem::lastSavedUtc) values[i] = now;
    }
    return values;
}

}  // namespace

std::optional<std::string> storeValues(const std::vector<SavedValue>& values) {
    const auto& keys = savedKeys();
    if (values.size() != keys.size()) return "the bundle does not hold a value for every key";
    ErrorLines errors;
    SaveStore::Batch batch;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const bool saved = std::visit([&](const auto& value) { return SaveStore::Save(keys[i].key, value); }, values[i]);
        if (!saved) break;  // a batch with a failed file puts none in place
    }
    if (batch.commit()) return std::nullopt;
    const auto why = errors.text();
    return why.empty() ? "the save files could not be written" : why;
}

SavedGame savedGameOnDisk() {
    const auto& keys = savedKeys();
    SavedGame game;
    game.found = SaveStore::Exists(keys[kFirstStartKey].key);
    const auto loaded = readSavedKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i == kFirstStartKey) {
            game.values.push_back(true);
            continue;
        }
        const auto& key = loaded[i];
        if (key.status != LoadStatus::missing) game.found = true;
        if (key.status == LoadStatus::damaged || key.status == LoadStatus::unreadable)
            game.unreadable.push_back(std::string(keys[i].key) + ": " + key.problem);
        game.values.push_back(key.status == LoadStatus::loaded ? key.value : missingValueOf(keys[i]));
    }
    return game;
}

Replacement replaceSavedGame(const SaveBundle& bundle, const std::vector<SavedValue>* current, std::int64_t now) {
    Replacement result;
    if (current) {
        auto kept = writeBackup(*current, now);
        if (!kept.name) {
            result.problem = "the game there now could not be kept as a backup first: " + kept.problem;
            return result;
        }
        result.keptAs = kept.name;
    }
    if (auto problem = storeValues(startingNow(bundle.values, now))) {
        result.problem = *problem;
        return result;
    }
    result.done = true;
    return result;
}

}  // namespace persistence
