#pragma once
// Our own advertising service: it shows the game's own adverts for its
// features on a full-screen card, so rewarded adverts work without any outside
// network. After initialise every configured placement loads for a short time
// and is then ready; a shown advert runs for its length and ends as finished,
// or as skipped when the player skips it; then its placement loads again.
//
// Settings (assets/settings.json, all texts):
//   advert_placements          comma-separated placement names
//   advert_load_seconds        load time of a placement (default 2)
//   advert_length_seconds      length of an advert, at most 30 (default 30)
//   advert_test_length_seconds length in test mode, at most 30 (default 5)
//   advert_force_no_fill       "true": no placement ever becomes ready
//   advert_force_init_error    "true": initialise reports an error, nothing loads
//   advert_force_failed_shows  the next N adverts shown fail (default 0)
// The forced failures are for tests and support.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/advert_service.h"
#include "platform/clock.h"

namespace platform {

class HouseAdvertService;

// Where the house service shows its adverts: the advert card of the scene.
class HouseAdvertView {
public:
    virtual ~HouseAdvertView() = default;
    // How many different adverts the card holds; the service rotates through them.
    virtual int creativeCount() const = 0;
    // Puts the card up with advert creative; skips go to service until close().
    virtual void open(HouseAdvertService& service, int creative, int secondsLeft) = 0;
    virtual void showSecondsLeft(int secondsLeft) = 0;
    virtual void close() = 0;
};

// The card of the current scene registers itself here and leaves when destroyed.
void setHouseAdvertView(HouseAdvertView* view);
// Clears the view only when it is still the registered one.
void clearHouseAdvertView(const HouseAdvertView* view);
HouseAdvertView* houseAdvertView();

struct HouseAdvertSettings {
    std::vector<std::string> placements;
    double loadSeconds = 2;
    double lengthSeconds = 30;
    double testLengthSeconds = 5;
    bool forceNoFill = false;
    bool forceInitError = false;
    int forceFailedShows = 0;

    static constexpr double kMaxLengthSeconds = 30;
    // From platform::settings(); a bad value is warned about and the default kept.
    static HouseAdvertSettings fromSettings();
};

class HouseAdvertService final : public AdvertService {
public:
    // Reads its settings when initialised.
    HouseAdvertService();
    // Uses these settings instead (tests).
    explicit HouseAdvertService(HouseAdvertSettings settings);
    ~HouseAdvertService() override;

    void initialise(const std::string& gameId, bool testMode) override;
    bool isReady(const std::string& placement) const override;
    void show(const std::string& placement) override;
    std::string describeState() const override;

    // The card's skip button: ends the advert showing now as skipped.
    void skip();
    // The card went away with its scene while the advert showed: it ends as failed.
    void abandon();
    bool initialised() const { return initialised_; }
    std::optional<std::string> showing() const;

private:
    enum class Load { loading, ready, noFill };
    struct Showing {
        std::string placement;
        Duration endsAt;
    };

    void load(const std::string& placement);
    void tick(std::uint64_t advert);
    void end(AdvertResult result);
    // Runs action between frames after wait, unless this service is gone by then.
    void later(Duration wait, std::function<void()> action);
    int secondsLeft() const;

    std::optional<HouseAdvertSettings> fixedSettings_;
    HouseAdvertSettings settings_;
    bool initialised_ = false;
    bool testMode_ = false;
    std::map<std::string, Load> placements_;
    std::optional<Showing> showing_;
    std::uint64_t advertNumber_ = 0;  // tells a stale countdown from the current advert's
    int nextCreative_ = 0;
    int failedShowsLeft_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform
