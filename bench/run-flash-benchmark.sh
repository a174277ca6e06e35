#!/usr/bin/env bash
# Flash timing on screen: builds the program and the benchmark (Release) in
# build-bench/, runs the program under a private Xvfb, idle and with every core
# busy, as an ordinary user with and without RealtimeKit and as root, the first
# again with the readers' history in a local file and on a PostgreSQL server, and
# prints a table per load. Takes about twenty-five minutes; needs root.
#   bench/run-flash-benchmark.sh [--times 35,100,250,1000,20000] [--flashes 30]
#       [--long-flashes 3] [--loads idle,loaded] [--runs user+rtkit,user,root]
#       [--user nobody] [--history off,local,postgres] [--history-runs user+rtkit]
#       [--history-flashes N] [--poll-us 50] [--quiet-wait 120] [--csv FILE]
#       [--server-nice N]
# The packages it needs are installed by ./run.sh bench, which then runs this.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVENAU_BENCH_BUILD:-$root/build-bench}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DTARVENAU_BUILD_TESTS=OFF -DTARVENAU_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" --target tarvenau tarvenau_flash_benchmark >/dev/null
exec "$build/bench/tarvenau_flash_benchmark" --program "$build/tarvenau" "$@"
