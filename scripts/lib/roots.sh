# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the scripts that make fresh roots and run programs in them: what runs and what is
# mounted below a work folder, and the folder's removal, which unmounts everything below it first and
# removes nothing while anything is still mounted there (a bind mount of /dev must never be deleted
# through). Needs processes.sh.

# The mount points below FOLDER, from /proc/self/mountinfo (each once, deepest first).
mounts_below() {
    awk -v below="$1/" 'index($5, below) == 1 { print $5 }' /proc/self/mountinfo | sort -ru
}

# Processes whose root folder lies below FOLDER: those started inside a root there.
processes_below() {
    local link
    for link in /proc/[0-9]*/root; do
        case $(readlink "$link" 2>/dev/null) in
            "$1"/*) link=${link#/proc/} && echo "${link%/root}" ;;
        esac
    done
}

no_processes_below() {
    [ -z "$(processes_below "$1")" ]
}

# remove_root_folder WORK: kills what still runs in a root below WORK, unmounts everything mounted
# below it, and removes WORK only when /proc/self/mountinfo shows nothing mounted below it any more;
# otherwise it leaves WORK in place, says what is still mounted, and fails.
remove_root_folder() {
    local work=$1 pid mount_point tries
    for pid in $(processes_below "$work"); do
        kill -KILL "$pid" 2>/dev/null || true
    done
    wait_until 5 no_processes_below "$work" || true
    # Stacked mounts show more than once; each pass unmounts the topmost of each.
    for ((tries = 0; tries < 5; tries++)); do
        [ -z "$(mounts_below "$work")" ] && break
        while read -r mount_point; do
            umount "$mount_point" 2>/dev/null || umount -l "$mount_point" 2>/dev/null || true
        done < <(mounts_below "$work")
    done
    if [ -n "$(mounts_below "$work")" ]; then
        echo "Still mounted below $work, which is left in place:" >&2
        mounts_below "$work" | sed 's/^/  /' >&2
        return 1
    fi
    rm -rf --one-file-system "$work"
}
