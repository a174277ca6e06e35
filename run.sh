#!/usr/bin/env bash
# Tarvenau set-up and build.
#   ./run.sh          install what is missing, build (Release) and start the program
#   ./run.sh test     install what is missing, build and run every test
#   ./run.sh build    install what is missing and build, nothing more
#   ./run.sh bench    install what is missing and run the flash benchmark (bench/)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake g++ make pkg-config qt6-base-dev libxcb1-dev libgl-dev
          xvfb xauth xdotool x11-utils fonts-liberation wngerman locales
          libxcb-xtest0-dev)

install_packages() {
    local missing=() package
    for package in "${PACKAGES[@]}"; do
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

configure_and_build() { # folder build-type extra-cmake-arguments...
    local folder=$1 type=$2
    shift 2
    if [ ! -f "$folder/CMakeCache.txt" ]; then
        cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE="$type" "$@"
    fi
    cmake --build "$folder" --parallel "$(nproc)"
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
        cd build-tests
        ctest --output-on-failure --parallel 2 --timeout 600
        ;;
    bench)
        install_packages
        shift
        exec bench/run-flash-benchmark.sh "$@"
        ;;
    *)
        echo "usage: $0 [run|test|build|bench]" >&2
        exit 2
        ;;
esac
