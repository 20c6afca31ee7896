#pragma once
// The rewarded-video advertising service. The game registers a listener,
// initialises the service with its game identifier, asks whether a placement
// has an advert ready and shows it; the outcome comes back later through the
// listener.
//
// Every callback is delivered on the main thread between frames (through
// mainThread()), never from inside show() or any other call into the service,
// and only to listeners still registered when it is delivered: a listener that
// unregisters (as one destroyed with its scene does) is never called again.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class AdvertResult { failed, skipped, finished };

std::string_view advertResultName(AdvertResult result);

class AdvertListener {
public:
    virtual ~AdvertListener() = default;
    virtual void onAdvertReady(const std::string& placement) = 0;
    virtual void onAdvertError(const std::string& message) = 0;
    virtual void onAdvertStarted(const std::string& placement) = 0;
    virtual void onAdvertEnded(const std::string& placement, AdvertResult result) = 0;
};

class AdvertService {
public:
    AdvertService();
    virtual ~AdvertService();
    AdvertService(const AdvertService&) = delete;
    AdvertService& operator=(const AdvertService&) = delete;

    // Later callbacks reach listener until it is removed. Adding one twice adds it once.
    void addListener(AdvertListener& listener);
    void removeListener(AdvertListener& listener);
    bool hasListener(const AdvertListener& listener) const;

    // Starts loading adverts for the game with that identifier.
    virtual void initialise(const std::string& gameId, bool testMode) = 0;
    // True when an advert of the placement can be shown now.
    virtual bool isReady(const std::string& placement) const = 0;
    // Starts the advert; its outcome arrives later through onAdvertEnded.
    virtual void show(const std::string& placement) = 0;

    // What the service is doing, in one line, for scripts and support.
    virtual std::string describeState() const = 0;

protected:
    // Post the callback to every listener; delivered between frames.
    void postReady(const std::string& placement);
    void postError(const std::string& message);
    void postStarted(const std::string& placement);
    void postEnded(const std::string& placement, AdvertResult result);

private:
    struct Listeners;
    void post(std::function<void(AdvertListener&)> callback);
    // Shared with posted callbacks, so that a callback outliving its service
    // (replaced by setAdvertService) finds no listeners instead of a dangling one.
    std::shared_ptr<Listeners> listeners_;
};

// The process's advertising service: the house advert service until one is installed.
AdvertService& advertService();
// Installs a service for the rest of the process; null puts a fresh house service back.
void setAdvertService(std::unique_ptr<AdvertService> service);

}  // namespace platform
