#pragma once
// Keys for new save files derived ahead of need: a fresh random salt with the
// key PBKDF2 gives it, a few each frame while the game idles, so that a save on
// the frame thread (the browser has no worker thread for it) only ciphers and
// writes instead of spending about 50 ms on 69 derivations at once. A key is
// used for one file only, with its own salt, exactly as one derived on the spot.
//
// Off (holding nothing) unless a front end asks for keys; the desktop saves on
// a worker thread and never does.
#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/save_file_codec.h"

namespace persistence {

struct ReadyKey {
    Salt salt{};
    CipherKey key{};
};

class KeyPool {
public:
    static KeyPool& instance();

    // Derives keys for password until the pool holds want of them or count more
    // were made; returns how many it made. Keys for another password are dropped.
    std::size_t prepare(std::string_view password, std::size_t want, std::size_t count);
    // A ready key for password, used once; nothing when none is ready.
    std::optional<ReadyKey> take(std::string_view password);
    std::size_t ready() const;

private:
    mutable std::mutex mutex_;  // the save worker takes keys on its own thread
    std::string password_;
    std::vector<ReadyKey> keys_;
};

}  // namespace persistence
