#!/usr/bin/env bash
# Tarvenau set-up and build.
#   ./run.sh          install what is missing, build (Release) and start the program
#   ./run.sh test     install what is missing, build and run every test, then
#                     build with AddressSanitizer and UBSan and run the unit, gui
#                     and db tests there
#   ./run.sh build    install what is missing and build, nothing more
#   ./run.sh sanitize build with AddressSanitizer and UBSan and run every test
#   ./run.sh fuzz [seconds]  build the libFuzzer targets with clang and run each
#                     for the given time (default 60 s)
#   ./run.sh bench    install what is missing and run the history benchmark and
#                     the flash benchmark (bench/)
#   ./run.sh bench-history  install what is missing and time opening a reader's
#                     history of 100,000 flashes and making its report as a PDF (bench/)
#   ./run.sh bench-frames  install what is missing and count the refreshes each
#                     flash lasts on a simulated monitor, for both timings, on a
#                     plain X server and on a compositing desktop (bench/)
#   ./run.sh bench-lists  install what is missing (word list, German locale) and
#                     time loading, the orderings and the start-up on a large list
set -euo pipefail
cd "$(dirname "$0")"

# dbus, rtkit and polkitd: the tests and the flash benchmark start a private
# system bus with the RealtimeKit service, for the program run as an ordinary user.
# sway and xwayland: the compositing desktop of the tests and the frame benchmark.
# qt6-charts-dev: the evaluation's chart; its CMake files need Qt's OpenGL
# module's, which Debian 12 ships apart in libqt6opengl6-dev.
# libqt6sql6-sqlite and libqt6sql6-psql: the history's two databases (Qt SQL's
# headers and CMake files come with qt6-base-dev); postgresql: the server the
# history's tests and the flash benchmark start for themselves.
# poppler-utils: the report tests read the PDF back (pdftotext, pdfinfo).
PACKAGES=(cmake g++ make pkg-config qt6-base-dev libxcb1-dev libgl-dev
          xvfb xauth xdotool x11-utils fonts-liberation wngerman locales
          qt6-translations-l10n libxcb-xtest0-dev libicu-dev libxcb-present-dev
          weston xwayland sway dbus rtkit polkitd qt6-charts-dev
          libqt6opengl6-dev libqt6sql6-sqlite libqt6sql6-psql postgresql
          hyphen-de poppler-utils)
# Only for ./run.sh fuzz.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# Only for ./run.sh bench-lists (GNU sort and the German dictionary for comparison).
BENCH_LIST_PACKAGES=(coreutils wngerman locales)

install_packages() { # extra packages...
    local missing=() package
    for package in "${PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$package")
    done
    ((${#missing[@]} == 0)) && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

as_root() { # command...
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Generates the locale (e.g. de_DE.UTF-8) when `locale -a` does not list it yet.
ensure_locale() { # locale
    local locale=$1 listed=${1/.UTF-8/.utf8} available
    available=$(locale -a)
    grep -qxF "$listed" <<<"$available" && return 0
    echo "Generating the locale $locale"
    if grep -qE "^# *$locale UTF-8" /etc/locale.gen; then
        as_root sed -i -E "s/^# *($locale UTF-8)/\\1/" /etc/locale.gen
    elif ! grep -qE "^$locale UTF-8" /etc/locale.gen; then
        echo "$locale UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    fi
    as_root locale-gen
}

configure_and_build() { # folder build-type extra-cmake-arguments...
    local folder=$1 type=$2
    shift 2
    if [ ! -f "$folder/CMakeCache.txt" ]; then
        cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE="$type" "$@"
    fi
    cmake --build "$folder" --parallel "$(nproc)"
}

# The build with AddressSanitizer and UBSan, in build-sanitize.
build_sanitized() {
    configure_and_build build-sanitize RelWithDebInfo -DTARVENAU_BUILD_TESTS=ON \
        -DTARVENAU_BUILD_BENCHMARKS=OFF -DTARVENAU_SANITIZE=ON
}

# Runs the sanitized build's tests; arguments go to ctest (e.g. -L unit).
run_sanitized_tests() { # ctest arguments...
    (
        # Any finding fails its test. The suppressions name third-party libraries only.
        export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0
        export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
        export LSAN_OPTIONS=suppressions=$PWD/tests/sanitize/lsan.supp:print_suppressions=0
        ctest --test-dir build-sanitize --output-on-failure --parallel 2 --timeout 900 \
            --no-tests=error "$@"
    )
}

command=${1:-run}
case "$command" in
    run)
        install_packages
        configure_and_build build Release -DTARVENAU_BUILD_TESTS=OFF
        exec ./build/tarvenau
        ;;
    build)
        install_packages
        configure_and_build build Release -DTARVENAU_BUILD_TESTS=OFF
        ;;
    test)
        install_packages
        configure_and_build build-tests RelWithDebInfo -DTARVENAU_BUILD_TESTS=ON
        status=0
        (cd build-tests && ctest --output-on-failure --parallel 2 --timeout 600) || status=1
        # A leak, an overflow or undefined behaviour fails the run too. The
        # end-to-end tests (timing on a real X server) run in the sanitized
        # build only with ./run.sh sanitize.
        echo "== AddressSanitizer and UBSan: unit, gui and db tests"
        build_sanitized
        run_sanitized_tests -L '^(unit|gui|db)$' || status=1
        exit $status
        ;;
    sanitize)
        install_packages
        build_sanitized
        run_sanitized_tests
        ;;
    fuzz)
        install_packages "${FUZZ_PACKAGES[@]}"
        seconds=${2:-60}
        targets=(fuzz_wordlist fuzz_inifile fuzz_ordering)
        if [ ! -f build-fuzz/CMakeCache.txt ]; then
            cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
                -DTARVENAU_FUZZ=ON -DTARVENAU_BUILD_TESTS=OFF -DTARVENAU_BUILD_BENCHMARKS=OFF
        fi
        cmake --build build-fuzz --parallel "$(nproc)" --target "${targets[@]}"
        export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
        export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
        export LSAN_OPTIONS=suppressions=$PWD/tests/sanitize/lsan.supp:print_suppressions=0
        status=0
        for target in "${targets[@]}"; do
            # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
            corpus=build-fuzz/corpus/$target
            mkdir -p "$corpus" build-fuzz/artifacts
            echo "== $target: $seconds s"
            ./build-fuzz/tests/fuzz/$target -max_total_time="$seconds" -timeout=10 \
                -rss_limit_mb=2048 -print_final_stats=1 \
                -artifact_prefix=build-fuzz/artifacts/$target- \
                "$corpus" tests/fuzz/corpus/$target || status=1
        done
        exit $status
        ;;
    bench)
        install_packages
        shift
        bench/run-history-benchmark.sh
        echo
        exec bench/run-flash-benchmark.sh "$@"
        ;;
    bench-history)
        install_packages
        shift
        exec bench/run-history-benchmark.sh "$@"
        ;;
    bench-frames)
        install_packages
        shift
        exec bench/run-frame-benchmark.sh "$@"
        ;;
    bench-lists)
        install_packages "${BENCH_LIST_PACKAGES[@]}"
        ensure_locale de_DE.UTF-8
        shift
        exec bench/run-list-benchmark.sh "$@"
        ;;
    *)
        echo "usage: $0 [run|test|build|sanitize|fuzz [seconds]|bench|bench-history|bench-frames|bench-lists]" >&2
        exit 2
        ;;
esac
