# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by every script with a step that reaches the network (apt-get, debootstrap): an archive
# that fails to answer now and then costs a try, not the run.

# network_retry TRIES COMMAND...: runs COMMAND up to TRIES times, 15 s more apart after each failure,
# saying so each time; the last failure's status is returned. COMMAND bounds each try's own time.
network_retry() {
    local tries=$1 try status
    shift
    for ((try = 1; ; try++)); do
        status=0
        "$@" && return 0 || status=$?
        if ((try >= tries)); then
            echo "Failed $tries times: $*" >&2
            return "$status"
        fi
        echo "Failed (try $try of $tries, status $status), trying again in $((try * 15)) s: $*" >&2
        sleep $((try * 15))
    done
}
