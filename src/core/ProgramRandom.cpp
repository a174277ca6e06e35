#include "core/ProgramRandom.h"

std::mt19937 &programRandom()
{
    // std::mt19937's default seed is 5489; the run's sequence starts from seed 0.
    static std::mt19937 generator(0);
    return generator;
}

std::uint32_t RandomBelow(std::mt19937 &generator, std::uint32_t n)
{
    const std::uint64_t low = generator();
    const std::uint64_t high = generator() & 0x7FFFFFFFu;
    return static_cast<std::uint32_t>(((high << 32) | low) % n);
}
