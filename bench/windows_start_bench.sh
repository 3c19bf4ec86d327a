#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures the Windows editor's start under wine against bench/window/floor_window_win32, a window of
# the system's own with the same menus and one label, side by side in one run, in a private X server
# with no window manager: the time from starting each program to the X server mapping its window,
# and each one's peak memory, as bench/window_bench.sh measures them on Linux. The editor is the one
# the packages hold (the program file from the install rules, stripped); one more start of each
# program, with wine's log of loaded libraries, tells how many DLLs each has loaded up to its window,
# which of them only the editor loads, and whether Direct3D, DXGI, DirectWrite or OpenGL are among
# them. The wine server of the run's own prefix keeps running between the starts, as on a desktop.
# A benchmark, not a test: it prints figures and fails only when it cannot measure.
#
# Usage: bench/windows_start_bench.sh [BUILD_DIR]   (default build-windows-bench; built with
# scripts/build-windows.sh). RUNS (default 11) start-ups of each program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build-windows-bench}
runs=${RUNS:-11}
# No program the script starts may live longer than this, whatever goes wrong.
life=300

"$root/scripts/install-deps.sh" windows windows-check
TARKANIS_WINDOWS_PRESET=windows-benchmark "$root/scripts/build-windows.sh" "$build_dir" >/dev/null
cross="$build_dir/windows"

# shellcheck source=../scripts/lib/x_session.sh
source "$root/scripts/lib/x_session.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/tarkanis-windows-bench.XXXXXX")
listener_pid=
cleanup() {
    if [ -n "$listener_pid" ]; then
        kill "$listener_pid" 2>/dev/null || true
    fi
    if [ -n "${WINEPREFIX:-}" ]; then
        wineserver --kill 2>/dev/null || true
    fi
    if [ -n "${X_SESSION_DIR:-}" ]; then
        x_session_stop
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "windows_start_bench: $*" >&2
    exit 1
}
# shellcheck source=../scripts/lib/start_up_measure.sh
source "$root/scripts/lib/start_up_measure.sh"

cmake --install "$cross" --prefix "$work/editor" --strip >/dev/null
editor="$work/editor/tarkanis-editor.exe"
# Executables of a Windows build lie at the top of its tree.
floor="$cross/floor_window_win32.exe"
if [ ! -f "$editor" ] || [ ! -f "$floor" ]; then
    fail "the build has no $editor or $floor"
fi
# The main window's title, as the build wrote it from the window itself.
# shellcheck source=/dev/null # written by the build
source "$build_dir/host/e2e/facts.sh"
# shellcheck disable=SC2154 # set by that file
main_title="^$main_window_title\$"
floor_title='^Floor window$'

echo "Windows start under $(wine --version 2>/dev/null): $(date -u +%Y-%m-%d), $(nproc) CPUs, $(uname -sr), load average $(cut -d' ' -f1-3 /proc/loadavg)"

# The prefix as every Windows check makes it (wine's Tahoma in it); both programs then start in it
# through wine itself, so that the figures hold no wrapper's cost.
mkdir "$work/home"
HOME="$work/home" "$root/tests/windows/wine_run.sh" --prefix "$work/wine" --make || fail "no wine prefix"
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LC_ALL=C.UTF-8
x_session_start || fail "no X session"
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME
wineserver --persistent="$life"

# loaded_dlls PROGRAM.exe TITLE: the DLLs (names in lower case, one a line, sorted) that wine has loaded
# into the program's own process by the time its window titled TITLE exists, from wine's log of loaded
# libraries; the process is the one that loads the program file itself.
loaded_dlls() {
    local log pid
    log="$work/loaddll-$(basename "$1").log"
    WINEDEBUG=+pid,+loaddll timeout -k 5 "$life" wine "$1" >"$log" 2>&1 &
    pid=$!
    wait_until 60 x_window_exists "$2" || fail "$(basename "$1") did not show its window"
    kill "$(xdotool getwindowpid "$(x_window_named "$2")")"
    wait_process "$pid" 10 || true
    awk -F: -v program="$(basename "$1" | tr '[:upper:]' '[:lower:]')" '
        /:trace:loaddll:.*Loaded L"/ {
            name = $0; sub(/.*Loaded L"/, "", name); sub(/".*/, "", name); sub(/.*\\/, "", name)
            name = tolower(name)
            if (own == "" && name == program) own = $1
            process[NR] = $1; loaded[NR] = name
        }
        END { for (line in loaded) if (process[line] == own) print loaded[line] }' "$log" | sort -u
}
# The first program in the prefix starts wine's own services and desktop: a start of the floor first,
# so that neither program's list holds them.
loaded_dlls "$floor" "$floor_title" >/dev/null
loaded_dlls "$editor" "$main_title" >"$work/editor-dlls"
loaded_dlls "$floor" "$floor_title" >"$work/floor-dlls"
loaded=$(grep -x -E '(d3d9|d3d11|dxgi|dwrite|opengl32|wined3d)\.dll' "$work/editor-dlls" | tr '\n' ' ')
echo "Loaded by the editor up to its window: ${loaded:-none of d3d9, d3d11, dxgi, dwrite, opengl32, wined3d}"
echo "DLLs loaded up to the window: editor $(wc -l <"$work/editor-dlls"), floor_win32 $(wc -l <"$work/floor-dlls");" \
    "the editor's beyond the floor's: $(comm -23 "$work/editor-dlls" "$work/floor-dlls" | paste -sd ' ')"

# The wine server keeps running between the starts (a persistent one, started above).
editor_command=(wine "$editor") floor_command=(wine "$floor")
compare_start_ups 60 "$runs" floor_win32 ""
