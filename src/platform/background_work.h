#pragma once
// Work the game runs off the main thread that ends on its own: the autosave's
// worker, the helpers of the start load, the requests of an online provider.
// Each piece holds a ticket while it runs. With the real clock nothing waits
// for it; under the virtual clock of scripts and tests the frame loop settles
// after every frame: it returns only once the work started so far has finished
// and its answers have run on the main thread, so a script sees the same thing
// on a fast machine and on a slow busy one.
//
// Work without an answer (a thread that writes files) lets its ticket go:
//
//   std::thread([values, work = platform::backgroundWork().begin()]() mutable {
//       write(values);
//       work.end();  // or simply let the ticket be destroyed
//   });
//
// A request whose answer the game expects on the main thread (the online
// provider's HTTP calls) begins its ticket on the main thread, before the
// request leaves, and hands its answer to the ticket from the worker instead of
// posting it elsewhere; the work counts as in flight until the answer has run:
//
//   auto work = std::make_shared<platform::BackgroundWork::Ticket>(platform::backgroundWork().begin());
//   pool.run([work, done] { auto answer = fetch(); work->deliver([done, answer] { done(answer); }); });
//
// (shared_ptr only where the callable must be copyable, as in std::function.)
// A request must end by itself (a time-out of its own): a script waits for it.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class BackgroundWork {
public:
    class Ticket {
    public:
        Ticket() = default;
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&& other) noexcept;
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        ~Ticket() { end(); }

        // The work is done and leaves nothing for the main thread. Safe from any thread.
        void end();
        // The work is done; answer runs on the main thread between frames, and
        // the work has finished once it has run. Safe from any thread.
        void deliver(std::function<void()> answer);

    private:
        friend class BackgroundWork;
        Ticket(BackgroundWork* owner, std::uint64_t order) : owner_(owner), order_(order) {}

        BackgroundWork* owner_ = nullptr;  // null once ended or delivered
        std::uint64_t order_ = 0;
    };

    // One piece of work in flight from now until its ticket ends or its answer has run.
    Ticket begin();

    // Work begun and not finished (running, or its answer not yet run).
    std::size_t inFlight() const;

    // Main thread, between frames (the frame loop with the real clock): runs
    // the answers delivered so far, in the order their work began.
    void runDelivered();
    // Main thread, between frames (the frame loop under the virtual clock):
    // returns once nothing is in flight, running answers once all running work
    // has ended, in the order the work began, so that the order of answers and
    // of what they log does not depend on which thread was quicker. Work that an
    // answer begins is waited for as well.
    void settle();

private:
    struct Delivered {
        std::uint64_t order;
        std::function<void()> answer;
    };

    void finish(std::uint64_t order, std::function<void()> answer);
    void runTaken(std::vector<Delivered> taken);

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::uint64_t nextOrder_ = 0;
    std::size_t running_ = 0;
    std::vector<Delivered> delivered_;
    std::size_t answersRunning_ = 0;  // taken by the main thread, not yet run
};

// The process's one register of background work.
BackgroundWork& backgroundWork();

}  // namespace platform
