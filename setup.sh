#!/usr/bin/env bash
# QO-TARN set-up on Debian 12.
#   ./setup.sh run   installs what is missing, builds everything and starts the program
#   ./setup.sh test  installs what is missing, builds with the sanitizers and runs the whole test suite
# Extra words after "run" are passed to the program (for example --home DIR).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mode=${1:-}
[ $# -gt 0 ] && shift

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-svg-dev qt6-charts-dev qt6-multimedia-dev qt6-qpa-plugins
    libsqlcipher-dev
    libgtest-dev libgmock-dev libbenchmark-dev libcrypto++-dev
    fonts-dejavu-core
)

install_missing() {
    local missing=() p
    for p in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "setup: installing ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

configure_and_build() {
    local dir=$1
    shift
    cmake -S "$here" -B "$dir" -G Ninja -Wno-dev "$@" >/dev/null
    cmake --build "$dir"
}

case "$mode" in
    run)
        install_missing
        configure_and_build "$here/build/release" -DCMAKE_BUILD_TYPE=Release
        exec "$here/build/release/src/app/qotarn" "$@"
        ;;
    test)
        install_missing
        configure_and_build "$here/build/sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOTARN_SANITIZE=ON
        cd "$here/build/sanitize"
        ctest --output-on-failure -j "$(nproc)"
        ;;
    *)
        echo "usage: $0 run|test" >&2
        exit 2
        ;;
esac
