/*
 * Counts work in flight and brings its answers to the main thread. begin() raises running_ and
 * gives out a ticket, whose end() or deliver() leads to finish(), which lowers the count and
 * queues the answer, if any. runDelivered() or settle() takes the queue and runs it through
 * runTaken(). mutex_ guards the counts and the queue but is not held while an answer runs, so an
 * answer may begin new work.
 */
#include "platform/background_work.h"

#include <algorithm>
#include <utility>

namespace platform {

BackgroundWork::Ticket::Ticket(Ticket&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), order_(other.order_) {}

BackgroundWork::Ticket& BackgroundWork::Ticket::operator=(Ticket&& other) noexcept {
    if (this != &other) {
        // Ends the work this ticket still held; otherwise running_ would stay raised and settle()
        // would wait forever.
        end();
        owner_ = std::exchange(other.owner_, nullptr);
        order_ = other.order_;
    }
    return *this;
}

void BackgroundWork::Ticket::end() {
    // Clearing owner_ first makes a second end(), or the destructor after deliver(), do nothing,
    // so work is counted down once.
    if (auto* owner = std::exchange(owner_, nullptr)) owner->finish(order_, nullptr);
}

void BackgroundWork::Ticket::deliver(std::function<void()> answer) {
    if (auto* owner = std::exchange(owner_, nullptr)) owner->finish(order_, std::move(answer));
}

BackgroundWork::Ticket BackgroundWork::begin() {
    std::lock_guard lock(mutex_);
    ++running_;
    return Ticket(this, nextOrder_++);
}

void BackgroundWork::finish(std::uint64_t order, std::function<void()> answer) {
    {
        std::lock_guard lock(mutex_);
        --running_;
        // Queued under the same lock as the count, so settle() cannot see running_ at 0 with the
        // answer still missing.
        if (answer) delivered_.push_back({order, std::move(answer)});
    }
    ended_.notify_all();
}

std::size_t BackgroundWork::inFlight() const {
    std::lock_guard lock(mutex_);
    return running_ + delivered_.size() + answersRunning_;
}

void BackgroundWork::runTaken(std::vector<Delivered> taken) {
    std::sort(taken.begin(), taken.end(), [](const Delivered& a, const Delivered& b) { return a.order < b.order; });
    for (auto& delivered : taken) {
        // Counted as in flight until it has run, even when it throws.
        struct Done {
            BackgroundWork& work;
            ~Done() {
                std::lock_guard lock(work.mutex_);
                --work.answersRunning_;
            }
        } done{*this};
        delivered.answer();
    }
}

void BackgroundWork::runDelivered() {
    std::vector<Delivered> taken;
    {
        std::lock_guard lock(mutex_);
        if (delivered_.empty()) return;
        taken.swap(delivered_);
        answersRunning_ += taken.size();
    }
    runTaken(std::move(taken));
}

void BackgroundWork::settle() {
    for (;;) {
        std::vector<Delivered> taken;
        {
            std::unique_lock lock(mutex_);
            ended_.wait(lock, [this] { return running_ == 0; });
            // Answers may have begun new work, so only a round that finds no answer ends the loop.
            if (delivered_.empty()) return;
            taken.swap(delivered_);
            answersRunning_ += taken.size();
        }
        runTaken(std::move(taken));
    }
}

BackgroundWork& backgroundWork() {
    // Never destroyed: a worker still holding a ticket at exit must find it.
    static BackgroundWork* const work = new BackgroundWork;
    return *work;
}

}  // namespace platform
