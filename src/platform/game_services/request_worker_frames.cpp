// The request worker of a build without threads (the browser): exchanges run
// on the main thread, one at a time in the order they were handed over, in the
// time between frames. On a transport that answers later (deferred_transport.h)
// an exchange waits for each answer without blocking the page; a transport that
// answers at once (a test's) simply runs it to its end.
#include <exception>

#include "platform/debug_log.h"
#include "platform/game_services/deferred_transport.h"
#include "platform/game_services/request_worker.h"

namespace platform {

RequestWorker::RequestWorker(std::unique_ptr<HttpTransport> transport) : transport_(std::move(transport)) {}

RequestWorker::~RequestWorker() {
    stopping_ = true;
    jobs_.clear();  // their tickets end here; the transport drops what it still waits for
}

void RequestWorker::submit(Exchange exchange) {
    jobs_.push_back(Job{std::move(exchange), backgroundWork().begin()});
    // The one in front runs already (it waits for an answer): this one follows it.
    if (jobs_.size() == 1) run();
}

void RequestWorker::run() {
    auto* deferred = dynamic_cast<DeferredTransport*>(transport_.get());
    while (!stopping_ && !jobs_.empty()) {
        std::function<void()> answer;
        if (deferred) deferred->rewind();
        try {
            answer = jobs_.front().exchange(*transport_);
        } catch (const AnswerPending&) {
            deferred->whenAnswered([this] { run(); });
            return;
        } catch (const std::exception& error) {
            log::error(std::string("game services: a request failed: ") + error.what());
        }
        if (deferred) deferred->forget();
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        if (answer) job.ticket.deliver(std::move(answer));
        else job.ticket.end();
    }
}

}  // namespace platform
