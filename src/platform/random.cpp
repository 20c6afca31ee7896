/*
 * Draws whole numbers from a Mersenne twister, or from the generators of an installed factory.
 */
#include "platform/random.h"

namespace platform {

DefaultRandom::DefaultRandom() : engine_(std::random_device{}()) {}

int DefaultRandom::range(int low, int highExclusive) {
    // An empty range gives low, since the distribution needs a lower bound not above the upper.
    if (highExclusive <= low) return low;
    return std::uniform_int_distribution<int>(low, highExclusive - 1)(engine_);
}

namespace {
RandomFactory& factory() {
    static RandomFactory instance;
    return instance;
}
}  // namespace

std::unique_ptr<Random> makeRandom() {
    if (factory()) return factory()();
    return std::make_unique<DefaultRandom>();
}

void setRandomFactory(RandomFactory f) { factory() = std::move(f); }

}  // namespace platform
