#pragma once
// Pseudo-random whole numbers for the game. Each component that draws owns a
// generator made by makeRandom(); tests install a factory to force draws.
#include <functional>
#include <memory>
#include <random>

namespace platform {

class Random {
public:
    virtual ~Random() = default;
    // Uniform over [low, highExclusive).
    virtual int range(int low, int highExclusive) = 0;
};

// Mersenne twister seeded from the system's entropy source.
class DefaultRandom final : public Random {
public:
    DefaultRandom();
    explicit DefaultRandom(std::uint32_t seed) : engine_(seed) {}
    int range(int low, int highExclusive) override;

private:
    std::mt19937 engine_;
};

using RandomFactory = std::function<std::unique_ptr<Random>()>;

std::unique_ptr<Random> makeRandom();
// Replaces how makeRandom() builds generators; an empty factory restores the default.
void setRandomFactory(RandomFactory factory);

}  // namespace platform
