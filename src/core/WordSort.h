#pragma once

#include "core/ProgramRandom.h"

#include <cstdint>
#include <random>
#include <vector>

// The sort of the orderings, over the positions 0 .. count - 1 of a working copy:
// compare(i, j) compares the words now at positions i and j (negative, 0,
// positive), exchange(i, j) exchanges them. Each range of three or more words is
// divided at a word chosen by the generator (one draw per range); the left part
// is sorted completely before the right one. Equal words end up in an order that
// follows from these steps and the generator alone, so every run gives the same
// result. Pending ranges wait on a stack of their own: a list of many equal words
// divides into one range per word, more than the call stack could hold.
template <typename Compare, typename Exchange>
void sortRange(std::int32_t count, Compare compare, Exchange exchange, std::mt19937 &generator)
{
    struct Range
    {
        std::int32_t left;
        std::int32_t right;
    };
    if (count < 2)
        return;
    std::vector<Range> pending{{0, count - 1}};
    while (!pending.empty()) {
        const auto [left, right] = pending.back();
        pending.pop_back();
        if (right - left <= 1) {
            if (left < right && compare(left, right) > 0)
                exchange(left, right);
            continue;
        }
        std::int32_t divider = left + static_cast<std::int32_t>(RandomBelow(
                                          generator, static_cast<std::uint32_t>(right - left)));
        std::int32_t i = left;
        std::int32_t j = right;
        while (i < j) {
            while (i < divider && compare(i, divider) <= 0)
                ++i;
            while (j > divider && compare(j, divider) > 0)
                --j;
            exchange(i, j);
            if (divider == i)
                divider = j;
            else if (divider == j)
                divider = i;
        }
        // Pushed right first, so that the left part comes off the stack first.
        if (divider + 1 <= right)
            pending.push_back({divider + 1, right});
        if (divider - 1 >= left)
            pending.push_back({left, divider - 1});
    }
}
