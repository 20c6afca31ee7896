/*
 * Plays the game's own adverts as timed cards, one at a time. Initialising starts a load for each
 * configured placement; a delayed action then turns it from loading to ready, and show puts a
 * ready one on the card. From there tick counts down until end closes the card, posts the result
 * and loads that placement again. The advert on screen lives in showing_, which readiness,
 * countdown and skipping all consult. Delayed steps go through later, which drops them once the
 * service is destroyed. The card is a bare registered pointer, looked up again in each step
 * because it may be gone by then.
 */
#include "platform/house_adverts.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/debug_log.h"
#include "platform/float_text.h"
#include "platform/main_thread.h"
#include "platform/settings.h"

namespace platform {

namespace {
// Returns a reference to the one static pointer, so setting, clearing and reading all share it.
// The view is not owned here.
HouseAdvertView*& registeredView() {
    static HouseAdvertView* view = nullptr;
    return view;
}

// Plain character comparison, independent of the locale: "1234567" passes, "123456" and "12345a7"
// do not.
bool isGameId(const std::string& id) {
    if (id.size() != 7) return false;
    for (char c : id)
        if (c < '0' || c > '9') return false;
    return true;
}

// Trims spaces around each item, keeps those inside it and drops blank items: " a, ,b c " gives
// "a" and "b c". An empty text gives an empty list.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ',')) {
        const auto first = item.find_first_not_of(' ');
        const auto last = item.find_last_not_of(' ');
        if (first != std::string::npos) items.push_back(item.substr(first, last - first + 1));
    }
    return items;
}

// On entry value holds the default, and it is only overwritten by a usable number. With max 30,
// "45" sets 30, while "-1" or "abc" leaves the default.
void readSeconds(const char* key, double& value, double max) {
    const auto text = settings().text(key);
    if (!text) return;
    const auto number = parseDouble(*text);
    double parsed = number.value_or(0);
    // The finite check is needed for NaN, which compares false with both 0 and max and would
    // otherwise get through.
    if (!number || !std::isfinite(parsed) || parsed < 0) {
        log::warning(std::string("house adverts: setting ") + key + " is not a number of seconds; keeping " + std::to_string(value));
        return;
    }
    if (parsed > max) {
        log::warning(std::string("house adverts: setting ") + key + " is above " + std::to_string(max) + " s; using that");
        parsed = max;
    }
    value = parsed;
}

void readFlag(const char* key, bool& value) {
    const auto text = settings().text(key);
    if (!text) return;
    if (*text == "true" || *text == "false") value = *text == "true";
    else log::warning(std::string("house adverts: setting ") + key + " is neither true nor false; ignored");
}

void readCount(const char* key, int& value) {
    const auto text = settings().text(key);
    if (!text) return;
    int parsed = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), parsed);
    // The parse must use up the whole text: "3x" stops at the x, an empty text yields an error,
    // and so does a number too large for int.
    if (ec != std::errc{} || end != text->data() + text->size() || parsed < 0) {
        log::warning(std::string("house adverts: setting ") + key + " is not a whole number; ignored");
        return;
    }
    value = parsed;
}
}  // namespace

void setHouseAdvertView(HouseAdvertView* view) { registeredView() = view; }
void clearHouseAdvertView(const HouseAdvertView* view) {
    // If a new card registers before the old one is destroyed, the old one's late call must not
    // remove the new one.
    if (registeredView() == view) registeredView() = nullptr;
}
HouseAdvertView* houseAdvertView() { return registeredView(); }

// Starts from the member defaults, so a setting that is absent or refused leaves its default in
// place.
HouseAdvertSettings HouseAdvertSettings::fromSettings() {
    HouseAdvertSettings s;
    s.placements = splitList(settings().textOr("advert_placements", ""));
    readSeconds("advert_load_seconds", s.loadSeconds, 3600);
    readSeconds("advert_length_seconds", s.lengthSeconds, kMaxLengthSeconds);
    readSeconds("advert_test_length_seconds", s.testLengthSeconds, kMaxLengthSeconds);
    readFlag("advert_force_no_fill", s.forceNoFill);
    readFlag("advert_force_init_error", s.forceInitError);
    readCount("advert_force_failed_shows", s.forceFailedShows);
    return s;
}

HouseAdvertService::HouseAdvertService() = default;

// These settings are used as given; the limits that fromSettings applies, such as 30 s for a
// length, are up to the caller.
HouseAdvertService::HouseAdvertService(HouseAdvertSettings settings) : fixedSettings_(std::move(settings)) {}

// Posts no result for an advert cut off here.
HouseAdvertService::~HouseAdvertService() {
    // A card still up would otherwise skip into a service that is gone.
    if (showing_)
        if (HouseAdvertView* view = houseAdvertView()) view->close();
}

void HouseAdvertService::later(Duration wait, std::function<void()> action) {
    // The actions capture a bare this. alive_ is destroyed with the service, so the weak pointer
    // no longer locks and the action is not run.
    mainThread().postAfter(wait, [alive = std::weak_ptr<int>(alive_), action = std::move(action)] {
        if (alive.lock()) action();
    });
}

void HouseAdvertService::initialise(const std::string& gameId, bool testMode) {
    // Like the outside services, a second initialise (a reloaded scene) keeps what is loaded.
    if (initialised_) return;
    settings_ = fixedSettings_ ? *fixedSettings_ : HouseAdvertSettings::fromSettings();
    if (!isGameId(gameId)) {
        postError("house adverts: the game identifier \"" + gameId + "\" is not 7 digits; no adverts load");
        return;
    }
    if (settings_.forceInitError) {
        postError("house adverts: initialisation failed (advert_force_init_error)");
        return;
    }
    if (settings_.placements.empty()) log::warning("house adverts: no placements are configured (advert_placements)");
    // Set only after both checks have passed, so a call following a refused one goes through the
    // whole start again, settings included.
    initialised_ = true;
    testMode_ = testMode;
    failedShowsLeft_ = settings_.forceFailedShows;
    for (const auto& placement : settings_.placements) load(placement);
}

// A noFill placement stays that way: loading again follows only from a show, and show needs a
// ready placement.
void HouseAdvertService::load(const std::string& placement) {
    if (settings_.forceNoFill) {
        placements_[placement] = Load::noFill;
        postError("house adverts: no advert to fill placement " + placement + " (advert_force_no_fill)");
        return;
    }
    placements_[placement] = Load::loading;
    // The name is captured by copy, because the caller's string may be gone when the wait ends.
    later(secondsToDuration(settings_.loadSeconds), [this, placement] {
        auto it = placements_.find(placement);
        // If a name is listed twice, two waits run; when the second finds the placement already
        // ready, it posts nothing more.
        if (it == placements_.end() || it->second != Load::loading) return;
        it->second = Load::ready;
        postReady(placement);
    });
}

bool HouseAdvertService::isReady(const std::string& placement) const {
    if (showing_) return false;
    auto it = placements_.find(placement);
    return it != placements_.end() && it->second == Load::ready;
}

// Each refusal also posts an end as failed, so a caller waiting for a result gets one.
void HouseAdvertService::show(const std::string& placement) {
    if (!isReady(placement)) {
        log::warning("house adverts: no advert ready for placement " + placement);
        postEnded(placement, AdvertResult::failed);
        return;
    }
    HouseAdvertView* view = houseAdvertView();
    // The count must be above 0 from here on, since the rotation below takes a remainder by it. A
    // refusal here leaves the placement ready and uses up no forced failure.
    if (view == nullptr || view->creativeCount() <= 0) {
        // Nothing to show it on: an advert nobody saw must not count as watched.
        log::warning("house adverts: the scene has no advert card");
        postEnded(placement, AdvertResult::failed);
        return;
    }
    // Counts only shows that had a ready advert and a card. With 2 configured, the first two such
    // shows fail and the third plays, each failure going through a fresh load.
    if (failedShowsLeft_ > 0) {
        --failedShowsLeft_;
        postError("house adverts: the advert for " + placement + " failed to play (advert_force_failed_shows)");
        postEnded(placement, AdvertResult::failed);
        load(placement);
        return;
    }
    const double length = testMode_ ? settings_.testLengthSeconds : settings_.lengthSeconds;
    // Set before the card opens, because secondsLeft reads the end time from it and would give 0
    // otherwise.
    showing_ = Showing{placement, mainThread().now() + secondsToDuration(length)};
    // The advert is used up now, but its load wait starts only in end.
    placements_[placement] = Load::loading;
    const std::uint64_t advert = ++advertNumber_;
    // The remainder is taken again here because another card may hold fewer adverts: a stored 4 on
    // a card of 3 opens advert 1 and stores 2.
    const int creative = nextCreative_ % view->creativeCount();
    nextCreative_ = (creative + 1) % view->creativeCount();
    view->open(*this, creative, secondsLeft());
    postStarted(placement);
    later(Duration{0}, [this, advert] { tick(advert); });
}

int HouseAdvertService::secondsLeft() const {
    if (!showing_) return 0;
    const Duration left = showing_->endsAt - mainThread().now();
    if (left <= Duration{0}) return 0;
    // Rounds up, so 4.2 s shows as 5. The small subtraction keeps rounding noise such as
    // 3.0000000001 from showing as 4.
    return static_cast<int>(std::ceil(std::chrono::duration<double>(left).count() - 1e-9));
}

void HouseAdvertService::tick(std::uint64_t advert) {
    // After a skip the old tick is still waiting. If advert 2 is up by then, that tick carries 1
    // and stops here instead of starting a second countdown.
    if (!showing_ || advert != advertNumber_) return;
    const Duration left = showing_->endsAt - mainThread().now();
    if (left <= Duration{0}) return end(AdvertResult::finished);
    if (HouseAdvertView* view = houseAdvertView()) view->showSecondsLeft(secondsLeft());
    // Wake at the next whole second of the countdown, or at the end.
    const Duration second = std::chrono::seconds(1);
    // With 4.3 s left it waits 0.3 s and lands on 4. At exactly 4 s the remainder is zero, so it
    // waits a full second rather than waking again at once.
    const Duration toNextSecond = left % second == Duration{0} ? second : left % second;
    later(std::min(toNextSecond, left), [this, advert] { tick(advert); });
}

// Shared finish for running out, skipping and abandoning; whichever comes first decides the
// result, and later calls find nothing showing.
void HouseAdvertService::end(AdvertResult result) {
    if (!showing_) return;
    const std::string placement = showing_->placement;
    // Cleared before the card closes, so a skip or abandon made during close does nothing. The
    // name was copied first because this destroys it.
    showing_.reset();
    if (HouseAdvertView* view = houseAdvertView()) view->close();
    postEnded(placement, result);
    load(placement);
}

void HouseAdvertService::skip() { end(AdvertResult::skipped); }

void HouseAdvertService::abandon() { end(AdvertResult::failed); }

std::optional<std::string> HouseAdvertService::showing() const {
    if (!showing_) return std::nullopt;
    return showing_->placement;
}

// A placement on screen appears under both loading and showing, since show has already marked it
// as loading. Names come out sorted, in map order.
std::string HouseAdvertService::describeState() const {
    std::string ready, loading, noFill;
    auto append = [](std::string& list, const std::string& name) { list += (list.empty() ? "" : ",") + name; };
    for (const auto& [name, state] : placements_) {
        if (state == Load::ready) append(ready, name);
        else if (state == Load::loading) append(loading, name);
        else append(noFill, name);
    }
    std::string text = std::string("initialised=") + (initialised_ ? "true" : "false");
    if (initialised_) text += std::string(" test=") + (testMode_ ? "true" : "false");
    text += " ready=" + (ready.empty() ? "none" : ready);
    if (!loading.empty()) text += " loading=" + loading;
    if (!noFill.empty()) text += " nofill=" + noFill;
    text += " showing=" + (showing_ ? showing_->placement + " (" + std::to_string(secondsLeft()) + " s left)" : std::string("none"));
    return text;
}

}  // namespace platform
