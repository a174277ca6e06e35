#pragma once

// How long a test waits for something the program does in its own time (a
// window showing, the hyphenation patterns read, the history written, queued
// key presses worked off). The build with the sanitizers runs the program and
// the tests several times slower, so there each such wait is multiplied by the
// factor that build sets (TARVENAU_TEST_WAIT_SCALE, see tests/CMakeLists.txt).
// Only waits scale: a time a test checks (a flash's length, how soon something
// must happen) stays what it is in every build.
#ifndef TARVENAU_TEST_WAIT_SCALE
#define TARVENAU_TEST_WAIT_SCALE 1
#endif

inline constexpr int kTestWaitScale = TARVENAU_TEST_WAIT_SCALE;
static_assert(kTestWaitScale >= 1, "a wait never becomes shorter");

// The wait of ms milliseconds for this build.
constexpr int scaledWaitMS(int ms)
{
    return ms * kTestWaitScale;
}
