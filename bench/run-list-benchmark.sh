#!/usr/bin/env bash
# Loading, the orderings and the start-up on a large word list, beside GNU sort
# in the same run: builds the program and the benchmark (Release) in build-bench/
# and prints one table with the targets.
#   bench/run-list-benchmark.sh [--runs 5] [--quiet-wait 60] [word-list file]
#   bench/run-list-benchmark.sh --equal-words-only [--runs 5]   (only the lists of equal words)
#   bench/run-list-benchmark.sh --word-table-only [--runs 5]    (only the rows of German words)
# The default list is /usr/share/dict/ngerman (wngerman). Everything runs in the
# German locale, so that the program's collation is German like GNU sort's. The
# packages and the locale are set up by ./run.sh bench-lists, which then runs this.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVENAU_BENCH_BUILD:-$root/build-bench}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DTARVENAU_BUILD_TESTS=OFF -DTARVENAU_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" --target tarvenau tarvenau_list_benchmark >/dev/null
export LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8
echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores, Debian $(cat /etc/debian_version);" \
    "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/tarvenau_list_benchmark" --program "$build/tarvenau" "$@"
# Other work on the machine shows in the figures; the load says how much there was.
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
