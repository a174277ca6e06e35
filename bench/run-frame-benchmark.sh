#!/usr/bin/env bash
# Flash frames on a simulated monitor: builds the program and the benchmark
# (Release) in build-bench/, runs the program under a private Xvfb (plain) and
# on sway inside such an Xvfb (sway), in the reader's view on sway with two
# outputs (reader), with the counter timing and locked to the
# refresh, idle and with every core busy, and prints a table of the refreshes
# each flash lasted per desktop, load and timing.
#   bench/run-frame-benchmark.sh [--desktops plain,sway,reader] [--times 35,50,100,250,1000]
#       [--flashes 30] [--loads idle,loaded] [--timings counter,locked]
#       [--runs user+rtkit,user,root] [--quiet-wait 120] [--csv FILE]
# --runs: whom the program runs as in the locked rows (an ordinary user with and
# without RealtimeKit, root); as another user than root, root only.
#   bench/run-frame-benchmark.sh --self-test [--frames 1,2,3,6,15] [--flashes 30]
#       [--loads idle,loaded]
# --self-test checks the simulated monitor against a minimal X Present client
# whose flashes last a known number of frames; it fails unless every flash does.
# The packages it needs are installed by ./run.sh bench-frames, which then runs this.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVENAU_BENCH_BUILD:-$root/build-bench}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DTARVENAU_BUILD_TESTS=OFF -DTARVENAU_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" --target tarvenau tarvenau_frame_benchmark >/dev/null
exec "$build/bench/tarvenau_frame_benchmark" --program "$build/tarvenau" "$@"
