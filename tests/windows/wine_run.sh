#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows test program under wine: the emulator that ctest puts in front of each test of a cross
# build (tests/windows/wine.cmake), and that gtest_discover_tests uses to list the tests.
#
# Usage: wine_run.sh --prefix WINEPREFIX [--qtest | --on-display] PROGRAM.exe [ARGUMENTS...]
#        wine_run.sh --prefix WINEPREFIX --server start|stop
#   --qtest       the program is a Qt Test: its report goes to a file, which is then printed, because a
#                 Qt Test under wine writes nothing that reaches the terminal
#   --on-display  the program shows its windows on the X display through wine, with Qt's Windows
#                 platform: the platform and theme that an X session names for Linux programs
#                 (scripts/lib/x_session.sh) are not passed on
#   --server      start: makes the prefix and keeps its wine server running until stop ends it (the
#                 wine fixture of a cross build's tests, tests/windows/wine.cmake)
#
# Wine hands a Windows program none of the QT_* variables of its environment (it keeps them for its own
# use), but passes WINEQT_FOO on as QT_FOO: each QT_ variable is given that way.
set -euo pipefail

prefix=
server=
qtest=false
on_display=false
while [ $# -gt 0 ]; do
    case $1 in
    --prefix) prefix=$2; shift 2 ;;
    --qtest) qtest=true; shift ;;
    --on-display) on_display=true; shift ;;
    --server) server=$2; shift 2 ;;
    *) break ;;
    esac
done
if [ -z "$prefix" ] || { [ -z "$server" ] && [ $# -lt 1 ]; }; then
    echo "Usage: wine_run.sh --prefix WINEPREFIX [--qtest | --on-display] PROGRAM.exe [ARGUMENTS...]" >&2
    exit 2
fi
if $on_display; then
    unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME
fi

export WINEPREFIX=$prefix WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and wine would offer to download them. No menu builder:
# it would write entries for the prefix's programs into the desktop's own menus.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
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
        if ! timeout 300 wineboot --init >/dev/null 2>&1; then
            echo "wine_run.sh: wineboot --init did not make $WINEPREFIX (failed, or timed out after 300 s)" >&2
            exit 1
        fi
        if ! timeout 120 wineserver --wait; then
            echo "wine_run.sh: wine's processes had not ended 120 s after wineboot (wineserver --wait timed out)" >&2
            exit 1
        fi
        : >"$made"
    fi
    exec 9>&-
fi

case $server in
    "") ;;
    # Detached from the test that starts it, and holding none of its output streams, so that ctest
    # neither waits for it nor hands it the test's end. While it runs, no program's start has to wait
    # for a server that is just ending. Wine's own services start with the first program and stay as
    # long as the server: started here, they too hold no test's output open.
    start)
        setsid wineserver --persistent </dev/null >/dev/null 2>&1
        exec wine cmd.exe /c exit </dev/null >/dev/null 2>&1
        ;;
    stop) exec wineserver --kill ;;
    *) echo "--server takes start or stop, not $server" >&2 && exit 2 ;;
esac

if ! $qtest; then
    exec wine "$@"
fi
report=$(mktemp "${TMPDIR:-/tmp}/qtest-report.XXXXXX")
trap 'rm -f "$report"' EXIT
program=$1
shift
status=0
wine "$program" "$@" -o "$(windows_path "$report"),txt" || status=$?
if [ -s "$report" ]; then
    cat "$report"
else
    echo "$(basename "$program") wrote no report (exit status $status)"
fi
exit "$status"
