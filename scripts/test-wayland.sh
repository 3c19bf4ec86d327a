#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the Qt Test suites a second time as native Wayland clients, against a headless weston of their
# own: its own XDG_RUNTIME_DIR and socket, started in the background, stopped on every way out.
# Usage: scripts/test-wayland.sh [BUILD_DIR]   (a tree that scripts/test.sh has built, whose tests run as
# they are; without one, build/ is configured and built first, as scripts/test.sh does)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ $# -gt 0 ]; then
    build_dir=$1
    "$root/scripts/install-deps.sh" wayland
    if [ ! -f "$build_dir/CTestTestfile.cmake" ]; then
        echo "$build_dir holds no built tests: run scripts/test.sh first, or give no folder" >&2
        exit 2
    fi
else
    build_dir=$root/build
    "$root/scripts/install-deps.sh" test wayland
    "$root/scripts/build.sh" "$build_dir" -DBUILD_TESTING=ON
fi

runtime=$(mktemp -d "${TMPDIR:-/tmp}/tarkanis-wayland.XXXXXX")
chmod 700 "$runtime"
weston_pid=
stop_weston() {
    if [ -n "$weston_pid" ] && kill -0 "$weston_pid" 2>/dev/null; then
        kill "$weston_pid" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$weston_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$weston_pid" 2>/dev/null || true
        wait "$weston_pid" 2>/dev/null || true
    fi
    weston_pid=
    rm -rf "$runtime"
}
trap stop_weston EXIT
trap 'exit 130' INT TERM

export XDG_RUNTIME_DIR=$runtime
export WAYLAND_DISPLAY=tarkanis-test-wayland
# Nothing of an X session may stand in for the compositor.
unset DISPLAY
# A headless weston has no seat, and Qt 6.4's Wayland text input then crashes on the first key a
# test sends; with no input method Qt delivers the keys as it does on any desktop without one.
export QT_IM_MODULE=none
weston --backend=headless-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --idle-time=0 \
    >"$runtime/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 200); do
    [ -S "$runtime/$WAYLAND_DISPLAY" ] && break
    if ! kill -0 "$weston_pid" 2>/dev/null; then
        echo "weston ended before it listened; its log:" >&2
        cat "$runtime/weston.log" >&2
        exit 1
    fi
    sleep 0.1
done
if [ ! -S "$runtime/$WAYLAND_DISPLAY" ]; then
    echo "weston did not listen within 20 s; its log:" >&2
    cat "$runtime/weston.log" >&2
    exit 1
fi

cd "$build_dir"
TARKANIS_TEST_WAYLAND=1 ctest -L wayland --output-on-failure --timeout 300
