/*
 * Keeps a stack of salt-and-key pairs for one password at a time. Filling derives one pair per
 * pass with the mutex released, and taking pops a pair under that same mutex, so two threads
 * cannot get the same one.
 */
#include "persistence/key_pool.h"

#include "platform/crypto.h"

namespace persistence {

KeyPool& KeyPool::instance() {
    static KeyPool pool;
    return pool;
}

std::size_t KeyPool::prepare(std::string_view password, std::size_t want, std::size_t count) {
    std::size_t made = 0;
    for (; made < count; ++made) {
        {
            std::lock_guard lock(mutex_);
            if (password_ != password) {
                keys_.clear();
                password_ = std::string(password);
            }
            if (keys_.size() >= want) break;
        }
        // Derived outside the lock: a save taking keys meanwhile need not wait.
        ReadyKey ready;
        if (!platform::crypto::secureRandom(ready.salt)) break;
        const auto key = deriveCipherKey(password, ready.salt);
        if (!key) break;
        ready.key = *key;
        std::lock_guard lock(mutex_);
        // Another thread may have switched the pool to a different password while this key was
        // being derived; storing it then would hand out a key that does not fit.
        if (password_ == password) keys_.push_back(ready);
    }
    return made;
}

std::optional<ReadyKey> KeyPool::take(std::string_view password) {
    std::lock_guard lock(mutex_);
    if (keys_.empty() || password_ != password) return std::nullopt;
    ReadyKey ready = keys_.back();
    keys_.pop_back();
    return ready;
}

std::size_t KeyPool::ready() const {
    std::lock_guard lock(mutex_);
    return keys_.size();
}

}  // namespace persistence
