#!/usr/bin/env bash
# A reader's history of 100,000 flashes in 1,000 sessions in a local database:
# builds the benchmark (Release) in build-bench/, fills a temporary file and
# times opening it as the history window does and making the reader's progress
# report over all of it as a PDF. About a minute.
#   bench/run-history-benchmark.sh [--flashes 100000] [--sessions 1000] [--runs 5] [--file PATH]
#       [--pdf PATH]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVENAU_BENCH_BUILD:-$root/build-bench}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DTARVENAU_BUILD_TESTS=OFF -DTARVENAU_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" --target tarvenau_history_benchmark >/dev/null
exec "$build/bench/tarvenau_history_benchmark" "$@"
