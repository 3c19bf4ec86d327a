# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced wherever a script waits for something or ends a process it started: the one bounded wait,
# and the one way to stop a process.

# Microseconds since the epoch.
now_us() {
    echo "${EPOCHREALTIME//[!0-9]/}"
}

# wait_until SECONDS COMMAND...: runs COMMAND every 20 ms until it succeeds (0) or SECONDS (a whole
# number) pass (1).
wait_until() {
    local deadline=$(($(now_us) + $1 * 1000000))
    shift
    while ! "$@"; do
        (($(now_us) < deadline)) || return 1
        sleep 0.02
    done
}

# The process has ended (a zombie, which only its parent can reap, counts as ended).
process_gone() {
    ! kill -0 "$1" 2>/dev/null || [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" = Z ]
}

# stop_process PID [SECONDS]: asks the process to end (TERM), kills it when it has not after SECONDS
# (5 unless given), and reaps it when it is this shell's child. Nothing to do for an empty PID or one
# that has ended.
stop_process() {
    local pid=$1 seconds=${2:-5}
    [ -n "$pid" ] || return 0
    if ! process_gone "$pid"; then
        kill "$pid" 2>/dev/null || true
        wait_until "$seconds" process_gone "$pid" || kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
}

# wait_process PID SECONDS: waits for a child of this shell to end by itself, but no longer than
# SECONDS; then stops it (stop_process). Returns the child's status, or 1 when it had to be stopped.
wait_process() {
    local pid=$1 status=0
    if ! wait_until "$2" process_gone "$pid"; then
        echo "process $pid still runs after $2 s; stopping it" >&2
        stop_process "$pid"
        return 1
    fi
    wait "$pid" || status=$?
    return "$status"
}
