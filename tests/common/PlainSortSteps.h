#pragma once

#include "core/ProgramRandom.h"

#include <cstdint>
#include <random>

// The orderings' sort steps written the plain recursive way, without any shortcut,
// as the reference the sort is checked against: compare(i, j) and exchange(i, j)
// work on positions, as for sortRange. A list of n equal words recurses n deep and
// takes n * n / 2 comparisons, so keep the lists small.
template <typename Compare, typename Exchange>
void plainSortSteps(std::int32_t left, std::int32_t right, const Compare &compare,
                    const Exchange &exchange, std::mt19937 &generator)
{
    if (right - left <= 1) {
        if (left < right && compare(left, right) > 0)
            exchange(left, right);
        return;
    }
    std::int32_t divider = left + std::int32_t(RandomBelow(generator, std::uint32_t(right - left)));
    std::int32_t i = left;
    std::int32_t j = right;
    while (i < j) {
        while (i < divider && compare(i, divider) <= 0)
            ++i;
        while (j > divider && compare(j, divider) > 0)
            --j;
        if (i != j)
            exchange(i, j);
        if (divider == i)
            divider = j;
        else if (divider == j)
            divider = i;
    }
    if (divider - 1 >= left)
        plainSortSteps(left, divider - 1, compare, exchange, generator);
    if (divider + 1 <= right)
        plainSortSteps(divider + 1, right, compare, exchange, generator);
}
