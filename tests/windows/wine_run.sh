#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows program under wine: the emulator that ctest puts in front of each test of a cross
# build (tests/windows/wine.cmake), and that gtest_discover_tests uses to list the tests; and the one
# way the Windows stage (tests/windows/check_windows.sh) starts wine and makes a wine prefix.
#
# Usage: wine_run.sh --prefix WINEPREFIX [--headless] [--dpi N] [--qtest | --on-display] PROGRAM.exe [ARGUMENTS...]
#        wine_run.sh --prefix WINEPREFIX [--headless] --server start|stop
#        wine_run.sh --prefix WINEPREFIX [--headless] --make
#   --headless    a prefix made now has no display driver: wine draws its windows nowhere (its null
#                 driver), so that a program may make windows (the system's own file dialog does)
#                 without an X server
#   --dpi N       the prefix's screen resolution (wine's LogPixels), set before the program starts
#   --qtest       the program is a Qt Test: its report goes to a file, which is then printed, because a
#                 Qt Test under wine writes nothing that reaches the terminal
#   --on-display  the program shows its windows on the X display through wine, with Qt's Windows
#                 platform: the platform and theme that an X session names for Linux programs
#                 (scripts/lib/x_session.sh) are not passed on
#   --server      start: makes the prefix and keeps its wine server running until stop ends it (the
#                 wine fixture of a cross build's tests, tests/windows/wine.cmake)
#   --make        only makes the prefix, and waits until wine's processes have ended
#
# A prefix is made once, by the first run that needs it, with wine's Tahoma (fonts-wine) in its Fonts
# folder: without it wine draws every Windows interface font in a Linux one (DejaVu).
#
# Now and then wine fails to start a program at all while many start at once: it says "wine client
# error" as its server ends, and the program never runs. Such a start is tried again, up to twice,
# each time said on standard error; a program that ran and failed is never run again.
#
# Wine hands a Windows program none of the QT_* variables of its environment (it keeps them for its own
# use), but passes WINEQT_FOO on as QT_FOO: each QT_ variable is given that way.
set -euo pipefail

prefix=
server=
dpi=
qtest=false
on_display=false
headless=false
make_only=false
while [ $# -gt 0 ]; do
    case $1 in
    --prefix) prefix=$2; shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    --qtest) qtest=true; shift ;;
    --on-display) on_display=true; shift ;;
    --headless) headless=true; shift ;;
    --server) server=$2; shift 2 ;;
    --make) make_only=true; shift ;;
    *) break ;;
    esac
done
if [ -z "$prefix" ] || { [ -z "$server" ] && ! $make_only && [ $# -lt 1 ]; }; then
    echo "Usage: wine_run.sh --prefix WINEPREFIX [--headless] [--dpi N] [--qtest | --on-display] PROGRAM.exe [ARGUMENTS...]" >&2
    exit 2
fi
if $on_display; then
    unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME
fi

export WINEPREFIX=$prefix WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and wine would offer to download them. No menu builder:
# it would write entries for the prefix's programs into the desktop's own menus.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine takes the code page of Unix file names from the locale: without a UTF-8 one (a minimal system
# has none set) it cannot make a name beyond ASCII. C.UTF-8 is on every system.
export LC_ALL=C.UTF-8
unset LANGUAGE
windows_path() {
    local path=${1//\//\\}
    echo "Z:$path"
}
# Qt's offscreen platform on Windows reads its fonts from a folder rather than from the system; the
# DejaVu fonts (fonts-dejavu-core, fonts-dejavu-extra) make its texts as wide as they are on Linux.
if ! $on_display && [ -z "${QT_QPA_FONTDIR:-}" ] && [ -d /usr/share/fonts/truetype/dejavu ]; then
    export QT_QPA_FONTDIR=Z:/usr/share/fonts/truetype/dejavu
fi
while IFS='=' read -r name value; do
    export "WINE$name=$value"
done < <(env | grep '^QT_' || true)

# Everything that must be true of a prefix before a program runs in it, done while no wine process
# runs there (the first test's, or the stage's own, before any program).
make_prefix() {
    if ! timeout --foreground 300 wineboot --init >/dev/null 2>&1; then
        echo "wine_run.sh: wineboot --init did not make $WINEPREFIX (failed, or timed out after 300 s)" >&2
        return 1
    fi
    local fonts="$WINEPREFIX/drive_c/windows/Fonts" font
    mkdir -p "$fonts"
    for font in tahoma.ttf tahomabd.ttf; do
        if [ ! -f "/usr/share/wine/fonts/$font" ]; then
            echo "wine_run.sh: /usr/share/wine/fonts/$font is missing: install fonts-wine" >&2
            return 1
        fi
        cp "/usr/share/wine/fonts/$font" "$fonts/"
    done
    if $headless; then
        timeout --foreground 120 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 || {
            echo "wine_run.sh: could not choose wine's null display driver in $WINEPREFIX" >&2
            return 1
        }
    fi
    # Wine keeps the fonts it has seen in the registry when it starts; a font added while a server
    # runs is seen by the next one.
    if ! timeout --foreground 120 wineserver --wait; then
        echo "wine_run.sh: wine's processes had not ended 120 s after wineboot (wineserver --wait timed out)" >&2
        return 1
    fi
}

# A new prefix is made once, by the first test that needs it, while the others wait. Its own files
# appear while wineboot is still at work, so a mark of ours says when it is done.
made="$WINEPREFIX.made"
if [ ! -f "$made" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec 9>"$WINEPREFIX.lock"
    if ! flock -w 300 9; then
        echo "wine_run.sh: waited 300 s for another test to make the prefix $WINEPREFIX; giving up" >&2
        exit 1
    fi
    if [ ! -f "$made" ]; then
        make_prefix || exit 1
        : >"$made"
    fi
    exec 9>&-
fi
$make_only && exit 0

if [ -n "$dpi" ]; then
    timeout --foreground 120 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
        >/dev/null 2>&1 || {
        echo "wine_run.sh: could not set the resolution of $WINEPREFIX to $dpi dpi" >&2
        exit 1
    }
fi

case $server in
    "") ;;
    # Detached from the test that starts it, and holding none of its output streams, so that ctest
    # neither waits for it nor hands it the test's end. While it runs, no program's start has to wait
    # for a server that is just ending. Wine's own services start with the first program and stay as
    # long as the server: started here, they too hold no test's output open. It ends by itself two
    # minutes after the last program, so that a run that is stopped before its end leaves no server.
    start)
        setsid wineserver --persistent=120 </dev/null >/dev/null 2>&1
        exec wine cmd.exe /c exit </dev/null >/dev/null 2>&1
        ;;
    stop) exec wineserver --kill ;;
    *) echo "--server takes start or stop, not $server" >&2 && exit 2 ;;
esac

# A program on the display is the stage's to stop: it runs as this process, so that its process id is
# the one the caller has.
if $on_display; then
    exec wine "$@"
fi

# run_once PROGRAM [ARGUMENTS...]: runs it once, wine's standard error copied into $errors too.
errors=$(mktemp "${TMPDIR:-/tmp}/wine-errors.XXXXXX")
report=
trap 'rm -f "$errors" ${report:+"$report"}' EXIT
run_once() {
    : >"$errors"
    { wine "$@" 2>&1 1>&3 3>&- | tee "$errors" >&2; } 3>&1
}
# The start failed in wine itself: the program never ran.
not_started() {
    grep -q '^wine client error' "$errors"
}

program=$1
shift
arguments=("$@")
if $qtest; then
    report=$(mktemp "${TMPDIR:-/tmp}/qtest-report.XXXXXX")
    arguments+=(-o "$(windows_path "$report"),txt")
fi
for ((try = 1; ; try++)); do
    status=0
    run_once "$program" "${arguments[@]}" || status=$?
    if [ "$status" -eq 0 ] || ! not_started || ((try == 3)); then
        break
    fi
    echo "wine_run.sh: wine did not start $(basename "$program") (try $try of 3); starting it again" >&2
done
if $qtest; then
    if [ -s "$report" ]; then
        cat "$report"
    else
        echo "$(basename "$program") wrote no report (exit status $status)"
    fi
fi
exit "$status"
