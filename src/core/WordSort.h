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
// result. Pending ranges wait on a stack of their own rather than on the call
// stack, however unevenly the words divide.
//
// A dividing word that no word of its range exceeds leaves all the others on its
// left: it goes to the end of the range in one exchange, and the range is one
// word shorter, after a comparison with every word in it. On many equal words (one
// word 200,000 times) that is quadratic, so such a round is done at once, with
// the same draw and exchange, whenever the dividing word is known to be a largest
// one: every word of a range that ends before the last position compares at most
// equal to the word just after the range (the dividing word of the range it was
// split from, or that range's own bound), and a dividing word equal to that word
// is a largest one.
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
        auto [left, right] = pending.back();
        pending.pop_back();
        std::int32_t divider = left;
        while (right - left >= 2) {
            divider = left + static_cast<std::int32_t>(
                                 RandomBelow(generator, static_cast<std::uint32_t>(right - left)));
            if (right + 1 >= count || compare(divider, right + 1) != 0)
                break;
            // What the steps below do with a largest dividing word (they also
            // exchange the last word with itself, which changes nothing).
            exchange(divider, right);
            --right;
        }
        if (right - left <= 1) {
            if (left < right && compare(left, right) > 0)
                exchange(left, right);
            continue;
        }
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
