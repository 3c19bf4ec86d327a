#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows stage of CI, all of it on this Debian machine: cross-builds the editor and its tests
# (scripts/build-windows.sh), runs the model's tests and the window tests (offscreen) under wine, makes
# the program file and its installer (scripts/package-windows.sh), and then, in a fresh wine prefix and
# a private X server:
#   - the program file, alone in a folder, imports only DLLs of the system and shows its window;
#   - the installer installs silently (/S): the program, its uninstaller and its Start menu entry;
#   - the installed program's file dialog, the system's own, is modal to its window and leaves another
#     Qt program's settings in the registry as they were: while it is open, after a Load, and after the
#     program is killed with it open; and where there were none, it makes none;
#   - the installed program is driven by real keyboard and mouse events through every flow of the Linux
#     end-to-end test (tests/e2e/run_e2e.sh): its window appears, its file dialog loads a save state,
#     and the saves change only the bytes of the nine fields;
#   - the uninstaller, run silently, removes the program's folder and its Start menu entry.
# The packages are built twice and must be the same bytes; the program must leave nothing of Qt's in
# the registry, and the uninstaller nothing of the maker's. Every wine program starts through
# tests/windows/wine_run.sh, which makes each prefix, chooses the locale and tries again a start that
# wine itself failed.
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
build_dir="$root/build-windows"
# The wine servers of both prefixes, the tests' and the stage's, end with the stage, however it ends.
cleanup() {
    stop_process "$editor_pid"
    local prefix
    for prefix in "$build_dir/windows/wine-prefix" "${WINEPREFIX:-}"; do
        [ -z "$prefix" ] || WINEPREFIX=$prefix timeout --foreground 30 wineserver --kill 2>/dev/null || true
    done
    x_session_stop
    rm -rf "$work"
}
trap cleanup EXIT

# The X server, window manager and input tools for the checks in a desktop session.
"$root/scripts/install-deps.sh" windows windows-check

step "Cross build"
"$root/scripts/build-windows.sh" "$build_dir"

step "Model and window tests under wine"
# Once: wine_run.sh already tries again a program that wine failed to start, and any other failure
# fails the stage, so that a flaky test shows.
ctest_logs="$build_dir/windows/Testing/Temporary"
(cd "$root" && ctest --preset windows)
# Each check that cannot hold here, with the reason it gave.
awk '/^\[ RUN      \]/ { test = $4 }
    /: Skipped$/ { getline why; print "skipped: " test ": " why }
    /^SKIP   : / { sub(/^SKIP   : /, "skipped: "); print }' \
    "$ctest_logs/LastTest.log" | sort -u

step "Packages, twice"
# Built twice from the same commit, some seconds apart: the second must be the same bytes as the first.
# make_packages LOG: the packages, the build's output kept in LOG, and shown when it fails; the
# packages' paths come in $work/packages.sh.
make_packages() {
    if ! TARKANIS_WINDOWS_PACKAGES="$work/packages.sh" "$root/scripts/package-windows.sh" >"$1" 2>&1; then
        echo "scripts/package-windows.sh failed; its output:" >&2
        cat "$1" >&2
        exit 1
    fi
}
installer='' program=''
make_packages "$work/packages.log"
grep '^SHA-256 ' "$work/packages.log"
# shellcheck source=/dev/null # written by scripts/package-windows.sh
source "$work/packages.sh"
for package in "$installer" "$program"; do
    [ -f "$package" ] || { echo "scripts/package-windows.sh did not make $package" >&2; exit 1; }
    (cd "$(dirname "$package")" && sha256sum --quiet -c "$(basename "$package").sha256")
done
mkdir "$work/first"
cp "$installer" "$program" "$work/first/"
sleep 2
make_packages "$work/packages-again.log"
for package in "$installer" "$program"; do
    if ! cmp "$work/first/$(basename "$package")" "$package"; then
        echo "Two builds of the same commit made different $(basename "$package") files" >&2
        exit 1
    fi
done
echo "Both builds made the same installer and program file, byte for byte"

export WINEPREFIX="$work/wine" WINEDEBUG=-all
# wine_in_prefix PROGRAM [ARGUMENTS...]: a program of the stage's prefix that shows no window of its own.
wine_in_prefix() {
    "$here/wine_run.sh" --prefix "$WINEPREFIX" "$@"
}

# Wine's own processes (its desktop, the uninstaller's copy of itself) end when their work is done;
# this waits for them, but not for ever.
wine_settled() {
    timeout --foreground 120 wineserver --wait || {
        echo "wine's processes had not ended 120 s after their work (wineserver --wait timed out)" >&2
        return 1
    }
}

# registry_key_gone KEY WHO: fails, showing what is there, when the prefix's registry still has KEY.
registry_key_gone() {
    if wine_in_prefix reg query "$1" >/dev/null 2>&1; then
        echo "$2 left $1 in the registry:" >&2
        wine_in_prefix reg query "$1" /s >&2
        exit 1
    fi
}

# The main window's title, which the installer's folder and Start menu entry carry too, and where its
# boxes are, as the build wrote them from the window itself; and the keys and waits that drive it.
E2E_WINE=1 E2E_FACTS="$build_dir/host/e2e/facts.sh"
# shellcheck source=scripts/lib/editor_driver.sh
source "$root/scripts/lib/editor_driver.sh"
# shellcheck source=scripts/lib/save_state_file.sh
source "$root/scripts/lib/save_state_file.sh"
# shellcheck disable=SC2154 # set by the facts file
main_title="^$main_window_title\$"

# start_on_display PROGRAM.exe CONDITION: starts it on the X display and waits until CONDITION holds
# (its main window shows, or has the focus); fails, showing the program's output, after 60 s.
start_on_display() {
    "$here/wine_run.sh" --prefix "$WINEPREFIX" --on-display "$1" >"$work/editor.log" 2>&1 &
    editor_pid=$!
    if ! wait_until 60 "$2"; then
        echo "No window \"$main_window_title\" ($2) within 60 s; the program's output:" >&2
        cat "$work/editor.log" >&2
        return 1
    fi
}
main_window_shows() {
    x_window_exists "$main_title"
}

# shows_its_window PROGRAM.exe: starts it on the X display and waits for its main window, then ends it.
shows_its_window() {
    local started=$SECONDS
    start_on_display "$1" main_window_shows || return 1
    echo "its window appeared after $((SECONDS - started)) s or less"
    stop_process "$editor_pid"
    editor_pid=
    wine_settled
}

# Made before any X session: wine links the prefix's Desktop and Documents folders into the home it
# finds, which must outlive the sessions (each has a home of its own that goes with it).
step "A fresh wine prefix"
wine_in_prefix --make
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
timeout --foreground 120 "$here/wine_run.sh" --prefix "$WINEPREFIX" "$installer" /S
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

step "The system's file dialog, and another Qt program's settings"
# The settings that Qt's own file dialog keeps for every Qt program of the user.
qt_key='HKCU\Software\QtProject'
other_dialog="$qt_key\OrganizationDefaults\FileDialog"
# qt_registry FILE: everything below the key, exactly as reg export writes it; empty when it is not there.
qt_registry() {
    rm -f "$1"
    wine_in_prefix reg export "$qt_key" "Z:${1//\//\\}" /y >/dev/null 2>&1 || : >"$1"
}
# registry_as SNAPSHOT WHEN: the key is still byte for byte what SNAPSHOT holds.
registry_as() {
    qt_registry "$work/registry-now"
    cmp -s "$1" "$work/registry-now" && return 0
    echo "$qt_key changed $2; it was:" >&2
    iconv -f UTF-16 -t UTF-8 "$1" >&2 2>/dev/null || cat "$1" >&2
    echo "and is now:" >&2
    iconv -f UTF-16 -t UTF-8 "$work/registry-now" >&2 2>/dev/null || cat "$work/registry-now" >&2
    exit 1
}
editor_exited() {
    process_gone "$editor_pid"
}
start_installed() {
    start_on_display "$installed" main_window_ready || exit 1
}
# The dialog shows over the main window and holds it until it closes: the window it belongs to is the
# main window.
dialog_is_modal() {
    local dialog owner
    dialog=$(x_window_named "$dialog_title")
    owner=$(xprop -id "$dialog" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')
    if [ -z "$owner" ] || [ $((owner)) -ne $((main_window)) ]; then
        echo "The file dialog belongs to window ${owner:-none}, not to the main window $main_window" >&2
        return 1
    fi
}
fail_in_dialog_step() {
    echo "$1; the program's output:" >&2
    cat "$work/editor.log" >&2
    exit 1
}

# Where there is nothing of Qt's, a cancelled Load makes nothing.
qt_registry "$work/registry-before"
start_installed
open_load_dialog || fail_in_dialog_step "File > Load showed no dialog \"Open a Tarkanis .zs* file\""
dialog_is_modal || fail_in_dialog_step "The dialog is not modal to the main window"
registry_as "$work/registry-before" "while the dialog was open"
key Escape
wait_until "$timeout" message_focused || fail_in_dialog_step "A cancelled first Load showed no message"
key Return
if ! { wait_until "$timeout" back_in_main_window && file_exit && wait_until "$timeout" editor_exited; }; then
    fail_in_dialog_step "The program did not end by File > Exit"
fi
editor_pid=
wine_settled
registry_as "$work/registry-before" "after a cancelled Load and Exit"
[ ! -s "$work/registry-before" ] || { echo "A fresh prefix already has $qt_key" >&2; exit 1; }
echo "A cancelled Load left no $qt_key where there was none"

# Another Qt program's dialog settings, of the types that programs write, with a key below them.
wine_in_prefix reg add "$other_dialog" /v history /t REG_MULTI_SZ /d 'file:///C:/users\0file:///Z:/srv' /f >/dev/null
wine_in_prefix reg add "$other_dialog" /v lastVisited /t REG_BINARY /d 00ff4056617269616e7428 /f >/dev/null
wine_in_prefix reg add "$other_dialog" /v sidebarWidth /t REG_DWORD /d 90 /f >/dev/null
wine_in_prefix reg add "$other_dialog" /v viewMode /t REG_SZ /d Detail /f >/dev/null
wine_in_prefix reg add "$other_dialog" /v path /t REG_EXPAND_SZ /d '%TEMP%' /f >/dev/null
wine_in_prefix reg add "$other_dialog\Nested" /v kept /t REG_SZ /d yes /f >/dev/null
qt_registry "$work/registry-other"
[ -s "$work/registry-other" ] || { echo "reg add made no $other_dialog" >&2; exit 1; }
make_pattern_file "$work/dialog.zs1" 10240
start_installed
open_load_dialog || fail_in_dialog_step "File > Load showed no dialog"
registry_as "$work/registry-other" "while the dialog was open"
if ! { key ctrl+a && type_text "$(dialog_path "$work/dialog.zs1")" && key Return \
    && wait_until "$timeout" back_in_main_window; }; then
    fail_in_dialog_step "The path typed into the dialog loaded nothing"
fi
registry_as "$work/registry-other" "after a Load"
open_load_dialog || fail_in_dialog_step "A second File > Load showed no dialog"
kill -KILL "$editor_pid"
stop_process "$editor_pid"
editor_pid=
wine_settled
registry_as "$work/registry-other" "after the program was killed with its dialog open"
echo "Another program's $other_dialog stayed byte for byte the same while the dialog was open, after a" \
    "Load, and after the program was killed with the dialog open"
wine_in_prefix reg delete "$qt_key" /f >/dev/null

# run_e2e.sh starts an X session of its own and a program it is given as one executable file.
x_session_stop
# At each resolution that Windows offers as 100, 125 and 150 %, in wine's Tahoma.
for dpi in 96 120 144; do
    step "The installed program at $dpi dpi, driven through its windows"
    printf '#!/bin/sh\nexec "%s" --prefix "%s" --dpi %s --on-display "%s"\n' "$here/wine_run.sh" "$WINEPREFIX" \
        "$dpi" "$installed" >"$work/installed-editor"
    chmod +x "$work/installed-editor"
    E2E_WINE=1 E2E_ARTIFACTS="$build_dir" E2E_FACTS="$build_dir/host/e2e/facts.sh" timeout --foreground 600 \
        "$root/tests/e2e/run_e2e.sh" "$work/installed-editor"
    wine_settled
done
# Loads, saves, the about box, cancelled dialogs and Exit leave nothing of Qt's in the registry.
registry_key_gone 'HKCU\Software\QtProject' "The program"

step "Silent uninstall"
timeout --foreground 120 "$here/wine_run.sh" --prefix "$WINEPREFIX" "$program_dir/Uninstall.exe" /S
wine_settled
for left in "$program_dir" "$start_menu"; do
    if [ -e "$left" ]; then
        echo "The uninstaller left ${left#"$WINEPREFIX/"}:" >&2
        find "$left" >&2
        exit 1
    fi
done
# shellcheck disable=SC2154 # set by the facts file
registry_key_gone "HKLM\\Software\\$vendor" "The uninstaller"
step "The Windows stage passed"
