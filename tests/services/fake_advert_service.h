#pragma once
// An advertising service the test steers: it says ready for the placements
// the test names, records what the game asked of it, and ends adverts with
// the result the test chooses (delivered between frames, as a real one does).
#include <set>
#include <string>
#include <vector>

#include "platform/advert_service.h"
#include "platform/music_player.h"

namespace testing_support {

class FakeAdvertService final : public platform::AdvertService {
public:
    struct Initialised {
        std::string gameId;
        bool testMode;
    };

    void initialise(const std::string& gameId, bool testMode) override { initialised.push_back({gameId, testMode}); }
    bool isReady(const std::string& placement) const override { return ready.contains(placement); }
    void show(const std::string& placement) override {
        shown.push_back(placement);
        mutedAtShow.push_back(muted());
    }
    std::string describeState() const override { return "fake"; }

    void end(const std::string& placement, platform::AdvertResult result) { postEnded(placement, result); }
    void error(const std::string& message) { postError(message); }

    std::set<std::string> ready;
    std::vector<Initialised> initialised;
    std::vector<std::string> shown;
    std::vector<bool> mutedAtShow;

private:
    static bool muted() {
        auto* headless = dynamic_cast<platform::HeadlessMusicPlayer*>(&platform::musicPlayer());
        return headless && headless->muted();
    }
};

// Counts what reaches it, to show when callbacks arrive.
class CountingAdvertListener final : public platform::AdvertListener {
public:
    void onAdvertReady(const std::string& p) override { events.push_back("ready " + p); }
    void onAdvertError(const std::string& m) override { events.push_back("error " + m); }
    void onAdvertStarted(const std::string& p) override { events.push_back("started " + p); }
    void onAdvertEnded(const std::string& p, platform::AdvertResult r) override {
        events.push_back("ended " + p + " " + std::string(platform::advertResultName(r)));
    }
    std::vector<std::string> events;
};

}  // namespace testing_support
