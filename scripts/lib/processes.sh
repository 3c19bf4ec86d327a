# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced wherever a script waits for something or ends a process it started: the one bounded wait
# for a condition, the one limit on a command, the one way to stop a process, and the watchdog that
# stops a server when the run that started it has ended.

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

# bounded SECONDS WHAT COMMAND...: COMMAND for SECONDS at most, kept in the terminal's foreground, where
# sudo reads its password and dpkg may use the terminal (a process group in the background is stopped
# for that). On expiry COMMAND alone is asked to end, and killed 60 s later: what it started is left to
# finish (a dpkg stopped half-way leaves packages half-configured). Returns COMMAND's status, or 124
# (137 when killed) after a message that names WHAT.
bounded() {
    local seconds=$1 what=$2 status=0
    shift 2
    timeout --foreground --kill-after=60 "$seconds" "$@" || status=$?
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        echo "${0##*/}: $what timed out after $seconds s" >&2
    fi
    return "$status"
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

# descendants PID: the processes below PID, each after those below it.
descendants() {
    local child
    for child in $(pgrep -P "$1"); do
        descendants "$child"
        echo "$child"
    done
}

# stop_process_tree PID: stop_process for PID and, asked to end at the same moment, everything below it
# (a build's make and compilers, which an ended shell would leave running).
stop_process_tree() {
    local pid=$1
    [ -n "$pid" ] && ! process_gone "$pid" || return 0
    # shellcheck disable=SC2046 # one number a word
    kill $(descendants "$pid") 2>/dev/null || true
    stop_process "$pid"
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

# process_start PID: when the process started, in clock ticks since boot; with its number, it names
# one process for good, since a number is given again once its process has ended.
process_start() {
    local stat fields
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    # The fields after the command's name, which may hold blanks and parentheses itself.
    read -r -a fields <<<"${stat##*) }"
    echo "${fields[19]}"
}

# The run whose end stop_with_run waits for, as "PID START": this shell, unless detach_from_run has
# named the run that started it.
run_owner="$$ $(process_start $$)"

# detach_from_run COMMAND...: execs COMMAND (this script again, with its arguments) in a session of
# its own with no input, and returns at once in the script so started. For a script that starts a
# server which later tests use: a test runner then neither waits for the server nor ends it with the
# test. The run that started the script (its parent) is passed on, for stop_with_run.
detach_from_run() {
    if [ -n "${TARKANIS_RUN_OWNER:-}" ]; then
        run_owner=$TARKANIS_RUN_OWNER
        # Not handed on: a run that this one starts is a run of its own.
        unset TARKANIS_RUN_OWNER
        return 0
    fi
    TARKANIS_RUN_OWNER="$PPID $(process_start "$PPID")" exec setsid --wait "$@" </dev/null
}

run_ended() {
    [ "$(process_start "${run_owner% *}")" != "${run_owner#* }" ]
}

# stop_with_run PID [COMMAND...]: a watchdog in the background that, once the run has ended (see
# run_owner), stops the process PID and runs COMMAND, a clean-up. A server that runs in a session of
# its own, or outside the run's process group, then does not outlive a run that was stopped before it
# could stop the server itself (its process group killed, a fixture's clean-up never reached). The
# watchdog ends when PID does; it holds none of the run's output streams.
stop_with_run() {
    local pid=$1
    shift
    (
        while ! process_gone "$pid"; do
            if run_ended; then
                stop_process "$pid"
                "$@"
                exit 0
            fi
            sleep 0.2
        done
    ) </dev/null >/dev/null 2>&1 &
}
