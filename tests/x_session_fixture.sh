#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# The private X server (Xvfb) that the tests labelled x11 run in: started by the fixture's first test,
# joined by each test that needs it (which starts a window manager there if it needs one), stopped by
# the last.
# Usage: tests/x_session_fixture.sh start|stop STATE
#        tests/x_session_fixture.sh run STATE [NAME=VALUE...] PROGRAM [ARGUMENTS...]
# STATE is the file in which start leaves what the others need to join and to end the session.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/lib/x_session.sh
source "$here/../scripts/lib/x_session.sh"
usage="usage: $0 start|stop STATE, or $0 run STATE [NAME=VALUE...] PROGRAM [ARGUMENTS...]"
[ $# -ge 2 ] || { echo "$usage" >&2 && exit 2; }
action=$1 state=$2
shift 2

case $action in
    start)
        # The server outlives this test, for the tests after it, but not the run (x_session_start
        # stops it when the run has ended).
        detach_from_run "$0" start "$state"
        rm -f "$state"
        if ! x_session_start; then
            x_session_stop
            exit 1
        fi
        x_session_save "$state"
        echo "X display $DISPLAY"
        ;;
    stop)
        if [ -f "$state" ]; then
            x_session_join "$state" --owner
            x_session_stop
            rm -f "$state"
        fi
        ;;
    run)
        [ $# -ge 1 ] || { echo "$usage" >&2 && exit 2; }
        x_session_join "$state"
        exec env "$@"
        ;;
    *)
        echo "$usage" >&2
        exit 2
        ;;
esac
