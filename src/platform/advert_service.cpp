/*
 * Keeps an advert service's listeners and brings its events to them through the main thread's
 * queue. The named post functions each wrap one listener method, and post() queues the result with
 * a share of the listener list. The list is read only on delivery, so a listener added after the
 * posting still hears the event. The process's service sits in installed(), which
 * setAdvertService() refills.
 */
#include "platform/advert_service.h"

#include <algorithm>
#include <functional>

#include "platform/house_adverts.h"
#include "platform/main_thread.h"

namespace platform {

std::string_view advertResultName(AdvertResult result) {
    switch (result) {
        case AdvertResult::failed: return "failed";
        case AdvertResult::skipped: return "skipped";
        case AdvertResult::finished: return "finished";
    }
    return "unknown";
}

// The pointers are not owned: a listener must be removed before it is destroyed.
struct AdvertService::Listeners {
    std::vector<AdvertListener*> registered;
    bool contains(const AdvertListener* listener) const {
        return std::find(registered.begin(), registered.end(), listener) != registered.end();
    }
};

AdvertService::AdvertService() : listeners_(std::make_shared<Listeners>()) {}

// Queued callbacks may keep the list alive after the service, so dropping the shared pointer would
// not be enough; the list must be emptied.
AdvertService::~AdvertService() { listeners_->registered.clear(); }

void AdvertService::addListener(AdvertListener& listener) {
    if (!listeners_->contains(&listener)) listeners_->registered.push_back(&listener);
}

void AdvertService::removeListener(AdvertListener& listener) { std::erase(listeners_->registered, &listener); }

bool AdvertService::hasListener(const AdvertListener& listener) const { return listeners_->contains(&listener); }

void AdvertService::post(std::function<void(AdvertListener&)> callback) {
    mainThread().post([listeners = listeners_, callback = std::move(callback)] {
        // A listener may remove another (or itself) from inside its callback:
        // walk a copy and skip any that is gone by its turn.
        const auto snapshot = listeners->registered;
        // The copy also keeps the loop valid when a callback adds a listener, which then first
        // hears the next event.
        for (AdvertListener* listener : snapshot)
            if (listeners->contains(listener)) callback(*listener);
    });
}

void AdvertService::postReady(const std::string& placement) {
    post([placement](AdvertListener& l) { l.onAdvertReady(placement); });
}
void AdvertService::postError(const std::string& message) {
    post([message](AdvertListener& l) { l.onAdvertError(message); });
}
void AdvertService::postStarted(const std::string& placement) {
    post([placement](AdvertListener& l) { l.onAdvertStarted(placement); });
}
void AdvertService::postEnded(const std::string& placement, AdvertResult result) {
    post([placement, result](AdvertListener& l) { l.onAdvertEnded(placement, result); });
}

namespace {
std::unique_ptr<AdvertService>& installed() {
    static std::unique_ptr<AdvertService> instance = std::make_unique<HouseAdvertService>();
    return instance;
}
}  // namespace

// The reference holds only until setAdvertService() replaces the service, so fetch it anew instead
// of storing it.
AdvertService& advertService() { return *installed(); }

void setAdvertService(std::unique_ptr<AdvertService> service) {
    installed() = service ? std::move(service) : std::make_unique<HouseAdvertService>();
}

}  // namespace platform
