/*
 * Runs exchanges one at a time on a thread that the first submit() starts, and passes each answer
 * to the job's ticket. The mutex guards the job queue and the stop flag; the exchange runs outside
 * it, so submit() does not wait for the network.
 */
#include "platform/game_services/request_worker.h"

#include <exception>
#include <system_error>

#include "platform/debug_log.h"

namespace platform {

RequestWorker::RequestWorker(std::unique_ptr<HttpTransport> transport) : transport_(std::move(transport)) {}

RequestWorker::~RequestWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();  // their tickets end here
    }
    // The lock is released by now; run() needs it to see stopping_, and joining while holding it
    // would hang.
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void RequestWorker::submit(Exchange exchange) {
    // Begun here, on the main thread, before the request leaves.
    Job job{std::move(exchange), backgroundWork().begin()};
    {
        std::lock_guard lock(mutex_);
        // After a failed start the thread is still not joinable, so the next submit() tries again.
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error& error) {
                // No thread now: the job is dropped, and what it would send stays queued.
                log::warning(std::string("game services: no thread for the requests (") + error.what() + ")");
                return;
            }
        }
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void RequestWorker::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        std::function<void()> answer;
        try {
            answer = job.exchange(*transport_);
        } catch (const std::exception& error) {
            log::error(std::string("game services: a request failed: ") + error.what());
        }
        // An exchange that threw or gave no answer still has to end its ticket, or its background
        // work would stay open.
        if (answer) job.ticket.deliver(std::move(answer));
        else job.ticket.end();
    }
}

}  // namespace platform
