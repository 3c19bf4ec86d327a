#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows stage of CI, all of it on this Debian machine: cross-builds the editor and its tests
# (scripts/build-windows.sh), runs the model's tests and the window tests (offscreen) under wine, makes
# the program file and its installer (scripts/package-windows.sh), and then, in a fresh wine prefix and
# a private X server:
#   - the program file, alone in a folder, imports only DLLs of the system and shows its window;
#   - the installer installs silently (/S): the program, its uninstaller and its Start menu entry;
#   - the installed program is driven by real keyboard and mouse events through every flow of the Linux
#     end-to-end test (tests/e2e/run_e2e.sh): its window appears, its file dialog loads a save state,
#     and the saves change only the bytes of the nine fields;
#   - the uninstaller, run silently, removes the program's folder and its Start menu entry.
# The packages are built twice and must be the same bytes; the program must leave nothing of Qt's in
# the registry, and the uninstaller nothing of the maker's.
# Every wait is bounded. Usage: tests/windows/check_windows.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/tests/windows"
# shellcheck source=scripts/lib/jobs.sh
source "$root/scripts/lib/jobs.sh"

step() {
    echo "== $* ($SECONDS s)"
}

# Everything this stage writes outside its build trees goes into one folder, removed at the end:
# TMPDIR, and, for everything wine runs, HOME and the XDG folders (wine links a prefix's Desktop and
# Documents into HOME). The cross Qt's cache stays the building user's own. Wine's menu builder,
# which would write menu entries for the installed program into the desktop's menus, is off.
# shellcheck source=scripts/lib/x_session.sh
source "$root/scripts/lib/x_session.sh"
export TARKANIS_WINDOWS_CACHE=${TARKANIS_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarkanis-editor}
work=$(mktemp -d "${TMPDIR:-/tmp}/tarkanis-windows.XXXXXX")
mkdir "$work/tmp" "$work/home"
export TMPDIR="$work/tmp" HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
editor_pid=
X_SESSION_DIR='' X_SERVER_PID='' X_WM_PID=''
cleanup() {
    stop_process "$editor_pid"
    [ -z "${WINEPREFIX:-}" ] || timeout 30 wineserver --kill 2>/dev/null || true
    x_session_stop
    rm -rf "$work"
}
trap cleanup EXIT

# The X server, window manager and input tools for the checks in a desktop session.
"$root/scripts/install-deps.sh" windows windows-check

step "Cross build"
build_dir="$root/build-windows"
"$root/scripts/build-windows.sh" "$build_dir"

step "Model and window tests under wine"
# Now and then wine fails to start a program at all while many start at once ("wine client error:
# Connection reset by peer" as its server ends; no output, an exit within milliseconds): about one
# test in a hundred on two CPUs. Only such a test is run again, up to twice, each time said; any other
# failure fails the stage at once, so that a flaky test shows.
ctest_logs="$build_dir/windows/Testing/Temporary"
run_windows_tests() {
    (cd "$root" && ctest --preset windows "$@")
}
# The failed tests of the last run, and those of them that wine never started (unstarted_tests.awk),
# each sorted, one a line.
failed_tests() {
    sed 's/^[0-9]*://' "$ctest_logs/LastTestsFailed.log" | sort
}
unstarted_tests() {
    awk -f "$here/unstarted_tests.awk" "$ctest_logs/LastTest.log" | sort
}
status=0
run_windows_tests || status=$?
# The whole run's log, for the skipped checks below: a rerun writes a log of its own.
cp "$ctest_logs/LastTest.log" "$ctest_logs/WholeRun.log"
if [ "$status" -ne 0 ]; then
    for ((rerun = 1; ; rerun++)); do
        failed=$(failed_tests)
        unstarted=$(unstarted_tests)
        started=$(comm -23 <(echo "$failed") <(echo "$unstarted") | paste -sd ' ')
        if [ -n "$started" ] || [ -z "$unstarted" ] || ((rerun > 2)); then
            [ -n "$started" ] && echo "Failed under wine: $started" >&2
            [ -n "$unstarted" ] && echo "Never started by wine, after $((rerun - 1)) reruns:" \
                "$(paste -sd ' ' <<<"$unstarted")" >&2
            exit 1
        fi
        echo "Rerun $rerun of the tests that wine never started: $(paste -sd ' ' <<<"$unstarted")"
        # Each name as a regular expression of itself alone.
        pattern=$(sed 's/[][\.*^$+?(){}|/]/\\&/g' <<<"$unstarted" | paste -sd '|')
        run_windows_tests --tests-regex "^($pattern)\$" && break
    done
fi
# Each check that cannot hold here, with the reason it gave.
awk '/^\[ RUN      \]/ { test = $4 }
    /: Skipped$/ { getline why; print "skipped: " test ": " why }
    /^SKIP   : / { sub(/^SKIP   : /, "skipped: "); print }' \
    "$ctest_logs/WholeRun.log" | sort -u

step "Packages, twice"
# Built twice from the same commit, some seconds apart: the second must be the same bytes as the first.
installer='' program=''
TARKANIS_WINDOWS_PACKAGES="$work/packages.sh" "$root/scripts/package-windows.sh" | tee "$work/packages.log" \
    | grep '^SHA-256 '
# shellcheck source=/dev/null # written by scripts/package-windows.sh
source "$work/packages.sh"
for package in "$installer" "$program"; do
    [ -f "$package" ] || { echo "scripts/package-windows.sh did not make $package" >&2; exit 1; }
    (cd "$(dirname "$package")" && sha256sum --quiet -c "$(basename "$package").sha256")
done
mkdir "$work/first"
cp "$installer" "$program" "$work/first/"
sleep 2
"$root/scripts/package-windows.sh" >"$work/packages-again.log"
for package in "$installer" "$program"; do
    if ! cmp "$work/first/$(basename "$package")" "$package"; then
        echo "Two builds of the same commit made different $(basename "$package") files" >&2
        exit 1
    fi
done
echo "Both builds made the same installer and program file, byte for byte"

export WINEPREFIX="$work/wine" WINEDEBUG=-all

# Wine's own processes (its desktop, the uninstaller's copy of itself) end when their work is done;
# this waits for them, but not for ever.
wine_settled() {
    timeout 120 wineserver --wait || {
        echo "wine's processes had not ended 120 s after their work (wineserver --wait timed out)" >&2
        return 1
    }
}

# registry_key_gone KEY WHO: fails, showing what is there, when the prefix's registry still has KEY.
registry_key_gone() {
    if wine reg query "$1" >/dev/null 2>&1; then
        echo "$2 left $1 in the registry:" >&2
        wine reg query "$1" /s >&2
        exit 1
    fi
}

# The main window's title, which the installer's folder and Start menu entry carry too, as the build
# wrote it from the window itself.
# shellcheck source=/dev/null # written by the build
source "$build_dir/host/e2e/facts.sh"
# shellcheck disable=SC2154 # set by that file
main_title="^$main_window_title\$"

# shows_its_window PROGRAM.exe: starts it on the X display and waits for its main window, then ends it.
shows_its_window() {
    "$here/wine_run.sh" --prefix "$WINEPREFIX" --on-display "$1" >"$work/editor.log" 2>&1 &
    editor_pid=$!
    local started=$SECONDS
    if ! wait_until 60 x_window_exists "$main_title"; then
        echo "No window \"$main_window_title\" appeared within 60 s; the program's output:" >&2
        cat "$work/editor.log" >&2
        return 1
    fi
    echo "its window appeared after $((SECONDS - started)) s or less"
    stop_process "$editor_pid"
    editor_pid=
    wine_settled
}

# Made before any X session: wine links the prefix's Desktop and Documents folders into the home it
# finds, which must outlive the sessions (each has a home of its own that goes with it).
step "A fresh wine prefix"
if ! timeout 300 wineboot --init >/dev/null 2>&1; then
    echo "wineboot --init did not make the prefix $WINEPREFIX (failed, or timed out after 300 s)" >&2
    exit 1
fi
wine_settled
# The mark by which tests/windows/wine_run.sh knows a prefix is made.
: >"$WINEPREFIX.made"
x_session_start --window-manager

step "The program file on its own"
# Every DLL it imports is one of the system's: a file the prefix's system32 folder holds, or an API set
# (api-ms-win-*), a name that Windows' loader itself resolves to one of its own DLLs.
system32="$WINEPREFIX/drive_c/windows/system32"
not_system=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' \
    | while read -r dll; do
        case ${dll,,} in api-ms-win-*) continue ;; esac
        [ -n "$(find "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ] || echo "$dll"
    done | paste -sd ' ')
if [ -n "$not_system" ]; then
    echo "$(basename "$program") imports DLLs that Windows does not have: $not_system" >&2
    exit 1
fi
mkdir "$work/portable"
cp "$program" "$work/portable/"
shows_its_window "$work/portable/$(basename "$program")"

step "Silent install"
timeout 120 wine "$installer" /S
wine_settled
program_dir="$WINEPREFIX/drive_c/Program Files/$main_window_title"
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$main_window_title"
for file in "$program_dir/tarkanis-editor.exe" "$program_dir/Uninstall.exe" "$program_dir/LICENSE.txt" \
    "$program_dir/NOTICES.txt" "$start_menu/$main_window_title.lnk"; do
    [ -f "$file" ] || { echo "The installer did not install ${file#"$WINEPREFIX/"}" >&2; exit 1; }
done
# The very program file that ships on its own, and nothing beside it but its texts and uninstaller.
cmp "$program" "$program_dir/tarkanis-editor.exe"
left=$(cd "$program_dir" && find . -mindepth 1 ! -name tarkanis-editor.exe ! -name Uninstall.exe ! -name LICENSE.txt \
    ! -name NOTICES.txt | sort)
[ -z "$left" ] || { echo "The installer installed more than the program: $left" >&2; exit 1; }
installed="C:\\Program Files\\$main_window_title\\tarkanis-editor.exe"
# The Start menu entry starts the program in a Documents folder, not among its libraries.
if ! strings -el "$start_menu/$main_window_title.lnk" | grep -qi '\\Documents$'; then
    echo "The Start menu entry's working folder is not a Documents folder:" >&2
    strings -el "$start_menu/$main_window_title.lnk" >&2
    exit 1
fi
shows_its_window "$installed"

step "The installed program, driven through its windows"
# run_e2e.sh starts an X session of its own and a program it is given as one executable file.
x_session_stop
printf '#!/bin/sh\nexec "%s" --prefix "%s" --on-display "%s"\n' "$here/wine_run.sh" "$WINEPREFIX" "$installed" \
    >"$work/installed-editor"
chmod +x "$work/installed-editor"
E2E_WINE=1 E2E_ARTIFACTS="$build_dir" E2E_FACTS="$build_dir/host/e2e/facts.sh" timeout 600 "$root/tests/e2e/run_e2e.sh" "$work/installed-editor"
wine_settled
# Loads, saves, the about box, cancelled dialogs and Exit leave nothing of Qt's in the registry.
registry_key_gone 'HKCU\Software\QtProject' "The program"

step "Silent uninstall"
timeout 120 wine "$program_dir/Uninstall.exe" /S
wine_settled
for left in "$program_dir" "$start_menu"; do
    if [ -e "$left" ]; then
        echo "The uninstaller left ${left#"$WINEPREFIX/"}:" >&2
        find "$left" >&2
        exit 1
    fi
done
registry_key_gone 'HKLM\Software\Nebula Works' "The uninstaller"
step "The Windows stage passed"
