#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# A server that a test fixture starts in a session of its own ends with the run that started it: the
# run's process group is stopped (as when a test runner is interrupted) before the fixture's stop is
# reached, and the server and its folder must be gone a few seconds later.
# Usage: tests/servers_end_with_run.sh x|weston   (exits 77, skipped, when weston is not installed)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/lib/processes.sh
source "$here/../scripts/lib/processes.sh"
[ $# -eq 1 ] || { echo "usage: $0 x|weston" >&2 && exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tarkanis-servers-end.XXXXXX")
run='' server='' folder=''
# Whatever a failure leaves (the server, its folder outside $work) goes too.
cleanup() {
    [ -z "$run" ] || kill -- "-$run" 2>/dev/null || true
    stop_process "$server"
    [ -z "$folder" ] || rm -rf "$folder"
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "servers_end_with_run: $*" >&2
    [ ! -f "$work/run.log" ] || cat "$work/run.log" >&2
    exit 1
}

# For each fixture: how its start is called, and where the server's process number and the folder
# that goes with it are then found.
case $1 in
    x)
        start=("$here/x_session_fixture.sh" start "$work/state")
        server_of() {
            # shellcheck source=/dev/null # written by x_session_save
            source "$work/state" && echo "$X_SERVER_PID"
        }
        folder_of() {
            # shellcheck source=/dev/null
            source "$work/state" && echo "$X_SESSION_DIR"
        }
        ;;
    weston)
        command -v weston >/dev/null || { echo "weston is not installed" && exit 77; }
        start=("$here/ui/weston_fixture.sh" start "$work/runtime" tarkanis-servers-end)
        server_of() { cat "$work/runtime/weston.pid"; }
        folder_of() { echo "$work/runtime"; }
        ;;
    *)
        echo "usage: $0 x|weston" >&2
        exit 2
        ;;
esac

# The run: a process group of its own, as a test runner started from a shell has, which starts the
# fixture and then lives on as the test runner would.
# shellcheck disable=SC2016 # expanded by the inner shell
setsid bash -c '"$@" && touch "$0" && exec sleep 300' "$work/started" "${start[@]}" \
    </dev/null >"$work/run.log" 2>&1 &
run=$!
wait_until 30 test -e "$work/started" || fail "the fixture did not start within 30 s"
server=$(server_of)
folder=$(folder_of)
! process_gone "$server" || fail "the server ($server) has ended before its run"
[ -d "$folder" ] || fail "the server's folder $folder is not there"

kill -- "-$run"
wait "$run" 2>/dev/null || true
run=
wait_until 10 process_gone "$server" || fail "the server ($server) still runs 10 s after its run was stopped"
server=
wait_until 5 test ! -e "$folder" || fail "the server's folder $folder is still there after its run was stopped"
echo "the server and its folder ended with the run"
