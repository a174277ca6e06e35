#pragma once

#include <cstdint>
#include <random>

// The random generator of the orderings: one MT19937 for the whole run, seeded
// with 0 when first used and never again, so that every run draws the same
// sequence and the same commands give the same orders.
std::mt19937 &programRandom();

// A number from 0 to n - 1 (n >= 1), made from the next two outputs: the second
// one without its highest bit is the high half of a 63-bit value, the first one
// the low half, and the result is that value modulo n.
std::uint32_t RandomBelow(std::mt19937 &generator, std::uint32_t n);
