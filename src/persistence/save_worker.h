#pragma once
// Writes the game's saved keys off the main thread. The main thread takes the
// values of one frame (a snapshot, cheap) and hands them over; a worker thread
// encodes them on every core (the key derivation of every file is the slow part)
// and puts them in place as one store batch. One save runs at a time: a new one waits
// for the one before, and so does quitting.
//
//   persistence::SaveWorker::instance().submit(persistence::takeSnapshot());
//   persistence::SaveWorker::instance().wait();  // before any other store call
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "persistence/save_keys.h"

namespace persistence {

// The value of every saved key now, in table order.
std::vector<SavedValue> takeSnapshot();

// Saves the values (table order) as one batch from the calling thread: every key
// encoded on all cores at once, then keys 1 to 21 put in the batch, "Gespeichert",
// the rest. Stops at the first key that cannot be saved,
// with an error naming it, and then leaves every file as it was. True when all
// were put in place.
bool saveSnapshot(const std::vector<SavedValue>& values);

class SaveWorker {
public:
    // The process's one writer of the save folder.
    static SaveWorker& instance();
    // Waits for a save in flight. The front ends wait through Session::quit()
    // before the process ends, so this finds nothing to wait for.
    ~SaveWorker();

    // Runs once a save has ended, with its values and whether every key was put
    // in place (the autosave's backup): on the worker thread, or on the calling
    // one when it saved there.
    using AfterSave = std::function<void(const std::vector<SavedValue>& values, bool saved)>;

    // Waits for the save in flight, then starts saving values on a worker thread;
    // when no thread can be started, saves them on the calling one before returning.
    void submit(std::vector<SavedValue> values, AfterSave after = {});
    // Returns when no save is in flight; the main thread calls it before any
    // store access of its own.
    void wait();

    // For a front end without threads to spare (the browser): each save is
    // made a piece at a time in the frames' spare time, by advance, instead of
    // on a worker thread, so that no frame waits for a whole save. Everything
    // else holds as before: wait() (and so quitting, a load, the next save)
    // finishes a save in flight at once, and the files change all or nothing
    // at the save's last piece.
    void saveDuringFrames(bool on);
    // Does pieces of the save in flight for about budget (at least one piece);
    // true when no save is in flight any more.
    bool advance(std::chrono::microseconds budget);
    // Whether a save made during frames is in flight.
    bool saving() const;

private:
    SaveWorker() = default;
    struct InFrames;
    void finishInFrames();  // with mutex_ held

    mutable std::mutex mutex_;  // guards thread_ against a wait from another thread
    std::thread thread_;
    bool duringFrames_ = false;
    std::unique_ptr<InFrames> inFrames_;
};

}  // namespace persistence
