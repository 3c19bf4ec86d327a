#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# The scripts' limit on a command and their stop of a build: `bounded` ends a command that overruns
# with a message naming it and status 124, and hands on the status of one that ends in time;
# stop_process_tree ends a shell and everything below it, a background job's children too, which
# stopping the shell alone would leave running.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/lib/processes.sh
source "$here/../scripts/lib/processes.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/tarkanis-process-helpers.XXXXXX")
started=()
# shellcheck disable=SC2317 # the trap's
cleanup() {
    local pid
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "process_helpers_test: $*" >&2
    exit 1
}

# bounded: a command past its limit, one that fails in time, one that succeeds.
status=0
bounded 1 "the slow step" sleep 30 2>"$work/said" || status=$?
[ "$status" -eq 124 ] || fail "bounded gave status $status for a command past its limit, not 124"
grep -qx "process_helpers_test.sh: the slow step timed out after 1 s" "$work/said" \
    || fail "bounded said: $(cat "$work/said")"
status=0
bounded 10 "the failing step" sh -c 'exit 3' 2>"$work/said" || status=$?
if [ "$status" -ne 3 ] || [ -s "$work/said" ]; then
    fail "bounded gave $status and said '$(cat "$work/said")' for a command that exited with 3"
fi
bounded 10 "the quick step" true || fail "bounded failed a command that succeeded"

# stop_process_tree: a shell with a background job that has a child of its own (as make under a build
# script has compilers), and a command in its foreground.
# shellcheck disable=SC2016 # expanded by the inner shell
bash -c '(sleep 300 & echo $! >"$0/inner"; wait) & sleep 300 & echo $! >"$0/outer"; wait' "$work" &
tree=$!
started=("$tree")
wait_until 10 test -s "$work/inner" -a -s "$work/outer" || fail "the tree did not start"
mapfile -t started < <(descendants "$tree")
started+=("$tree")
inner=$(cat "$work/inner") outer=$(cat "$work/outer")
stop_process_tree "$tree"
for pid in "$tree" "$inner" "$outer"; do
    wait_until 5 process_gone "$pid" || fail "process $pid still runs after stop_process_tree"
done
echo "bounded ends an overrun with its message and hands on a status; stop_process_tree ends the whole tree"
