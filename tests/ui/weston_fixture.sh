#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# The headless weston that the window tests run against as native Wayland clients: started by the
# fixture's first test, stopped by its last, with a runtime folder of its own.
# Usage: tests/ui/weston_fixture.sh start|stop RUNTIME_DIR SOCKET
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/lib/processes.sh
source "$here/../../scripts/lib/processes.sh"
if [ $# -ne 3 ]; then
    echo "usage: $0 start|stop RUNTIME_DIR SOCKET" >&2
    exit 2
fi
action=$1 runtime=$2 socket=$3

listening() {
    [ -S "$runtime/$socket" ] || process_gone "$pid"
}

case $action in
    start)
        # Weston outlives this test, for the tests after it, but not the run.
        detach_from_run "$0" "$@"
        rm -rf "$runtime"
        mkdir -p "$(dirname "$runtime")"
        mkdir -m 700 "$runtime"
        XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --use-pixman --socket="$socket" \
            --idle-time=0 </dev/null >"$runtime/weston.log" 2>&1 &
        pid=$!
        echo "$pid" >"$runtime/weston.pid"
        stop_with_run "$pid" rm -rf "$runtime"
        if ! wait_until 20 listening || [ ! -S "$runtime/$socket" ]; then
            echo "weston did not listen within 20 s; its log:" >&2
            cat "$runtime/weston.log" >&2
            stop_process "$pid"
            exit 1
        fi
        ;;
    stop)
        [ -f "$runtime/weston.pid" ] && stop_process "$(cat "$runtime/weston.pid")"
        rm -rf "$runtime"
        ;;
    *)
        echo "usage: $0 start|stop RUNTIME_DIR SOCKET" >&2
        exit 2
        ;;
esac
