#!/usr/bin/env bash
# A reader's history of 100,000 flashes in 1,000 sessions in a local database:
# builds the benchmarks (Release) in build-bench/, fills a temporary file, times
# opening it as the history window does, then (a program of its own) making the
# reader's progress report over all of it as a PDF. About a minute.
#   bench/run-history-benchmark.sh [--flashes 100000] [--sessions 1000] [--runs 5] [--file PATH]
#       [--pdf PATH]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVENAU_BENCH_BUILD:-$root/build-bench}

history_args=()
report_args=()
file=
while [ $# -gt 0 ]; do
    case $1 in
        --pdf) report_args+=("$1" "$2"); shift 2 ;;
        --file) file=$2; shift 2 ;;
        --flashes|--sessions|--runs) history_args+=("$1" "$2"); shift 2 ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
done

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DTARVENAU_BUILD_TESTS=OFF -DTARVENAU_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" \
    --target tarvenau_history_benchmark tarvenau_report_benchmark >/dev/null

# Both read the same history: the file given, or one filled by the first.
if [ -z "$file" ]; then
    folder=$(mktemp -d)
    trap 'rm -rf "$folder"' EXIT
    file=$folder/Verlauf.sqlite
fi
"$build/bench/tarvenau_history_benchmark" "${history_args[@]}" --file "$file"
"$build/bench/tarvenau_report_benchmark" "${history_args[@]}" "${report_args[@]}" --file "$file"
