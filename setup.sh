#!/usr/bin/env bash
# QO-TARN set-up on Debian 12.
#   ./setup.sh run   installs what is missing, builds the program and its tools and starts the program
#   ./setup.sh test  installs what is missing, builds with the sanitizers and runs the whole test suite
#   ./setup.sh package  installs what is missing and builds the Debian package qotarn_<version>_<arch>.deb here
# Extra words after "run" are passed to the program (for example --home DIR).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mode=${1:-}
[ $# -gt 0 ] && shift

# What the program needs to build and run, and what only the tests and benchmarks need on top.
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-svg-dev qt6-charts-dev qt6-multimedia-dev qt6-qpa-plugins
    libsqlcipher-dev libpq-dev postgresql-client
    fonts-dejavu-core
)
# The server engine's tests run against a private PostgreSQL 15 cluster started for the run.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev libcrypto++-dev desktop-file-utils postgresql)
# What building the Debian package needs on top of the program's packages (dpkg-shlibdeps finds its dependencies).
package_packages=(dpkg-dev)
pg_bin=/usr/lib/postgresql/15/bin
pg_user=qotarn-pg

# install_missing PACKAGE...
install_missing() {
    local missing=() p
    for p in "$@"; do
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

# configure_and_build DIR TARGET [cmake options...]
configure_and_build() {
    local dir=$1 target=$2
    shift 2
    cmake -S "$here" -B "$dir" -G Ninja -Wno-dev "$@" >/dev/null
    cmake --build "$dir" --target "$target"
}

# start_test_server DIR: a throw-away PostgreSQL cluster in DIR (data and a Unix socket there, no TCP), run by the
# unprivileged $pg_user, trusted only on its own socket. Exports QOTARN_TEST_PG for the tests; stop_test_server (on
# every exit, failures included) stops it and removes DIR.
start_test_server() {
    pg_dir=$1
    local runner=()
    stop_test_server
    mkdir -p "$pg_dir/socket"
    if [ "$(id -u)" -eq 0 ]; then
        # The server refuses to run as root.
        id "$pg_user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$pg_user"
        chown -R "$pg_user" "$pg_dir"
        runner=(runuser -u "$pg_user" --)
    fi
    chmod 700 "$pg_dir"
    "${runner[@]}" "$pg_bin/initdb" -D "$pg_dir/data" -U qotarn --auth=trust -E UTF8 --locale=C.UTF-8 >"$pg_dir/initdb.log"
    "${runner[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w \
        -o "-c listen_addresses='' -k $pg_dir/socket -p 55432 -c max_connections=200 -c fsync=off" start >/dev/null
    trap stop_test_server EXIT
    export QOTARN_TEST_PG="host=$pg_dir/socket port=55432 dbname=postgres user=qotarn"
}

stop_test_server() {
    [ -n "${pg_dir:-}" ] || return 0
    if [ -f "$pg_dir/data/postmaster.pid" ]; then
        local runner=()
        [ "$(id -u)" -eq 0 ] && runner=(runuser -u "$pg_user" --)
        "${runner[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$pg_dir"
}

case "$mode" in
    run)
        install_missing "${packages[@]}"
        # Only what runs: the program and its companion programs, no tests or benchmarks.
        configure_and_build "$here/build/release" qotarn_programs -DCMAKE_BUILD_TYPE=Release \
            -DQOTARN_BUILD_TESTS=OFF -DQOTARN_BUILD_BENCH=OFF -DQOTARN_PCH=ON
        exec "$here/build/release/src/app/qotarn" "$@"
        ;;
    test)
        install_missing "${packages[@]}" "${test_packages[@]}"
        # The sanitizers find faults at any optimisation; unoptimised code with line tables only and precompiled
        # Qt headers builds in a third of the time of -O2 -g, and the reports still name file and line.
        configure_and_build "$here/build/sanitize" all -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOTARN_SANITIZE=ON \
            -DQOTARN_PCH=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g1 -DNDEBUG"
        start_test_server "$here/build/sanitize/pg"
        cd "$here/build/sanitize"
        ctest --output-on-failure -j "$(nproc)"
        ;;
    package)
        install_missing "${packages[@]}" "${package_packages[@]}"
        configure_and_build "$here/build/package" qotarn_programs -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX=/usr -DQOTARN_BUILD_TESTS=OFF -DQOTARN_BUILD_BENCH=OFF
        (cd "$here/build/package" && cpack -G DEB >/dev/null)
        deb=$(ls -t "$here"/build/package/qotarn_*.deb | head -n 1)
        cp "$deb" "$here/"
        echo "setup: built $here/$(basename "$deb")"
        ;;
    *)
        echo "usage: $0 run|test|package" >&2
        exit 2
        ;;
esac
