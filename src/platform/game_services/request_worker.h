#pragma once
// The online provider's one worker thread: exchanges with the server run there
// in the order they were handed over, and each one's answer runs on the main
// thread. Every exchange is background work (background_work.h) from the moment
// it is handed over until its answer has run, so that under the virtual clock a
// frame that sent a request ends only once its answer is in. A build without
// threads (the browser) runs the exchanges between frames instead
// (request_worker_frames.cpp).
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/background_work.h"
#include "platform/game_services/http_transport.h"

namespace platform {

class RequestWorker {
public:
    // Sends its requests through the transport (worker thread) and gives back
    // what the main thread does with the answers.
    using Exchange = std::function<std::function<void()>(HttpTransport&)>;

    explicit RequestWorker(std::unique_ptr<HttpTransport> transport);
    // Exchanges not yet begun are dropped (what they would send stays in the
    // outbox); the one running ends within its transport's time-outs.
    ~RequestWorker();
    RequestWorker(const RequestWorker&) = delete;
    RequestWorker& operator=(const RequestWorker&) = delete;

    // Main thread.
    void submit(Exchange exchange);

private:
    struct Job {
        Exchange exchange;
        BackgroundWork::Ticket ticket;
    };
    void run();

    std::unique_ptr<HttpTransport> transport_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace platform
