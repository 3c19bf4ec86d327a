# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by tests/package/check_package.sh and tests/debian/test_in_fresh_root.sh: a fresh Debian root
# made by debootstrap (minbase) from the archive that this machine's own apt sources name, with what
# programs inside need mounted in it, commands run in it with a clean environment, and its removal,
# which unmounts everything below the work folder first and removes nothing while anything is still
# mounted there (a bind mount of /dev must never be deleted through).
# Needs root, debootstrap and coreutils' timeout. Every wait has a time limit, and every step that
# reaches the network is tried again a few times.

# shellcheck source=scripts/lib/network_retry.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/network_retry.sh"

# shellcheck source=scripts/lib/processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/processes.sh"
# shellcheck source=scripts/lib/roots.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/roots.sh"

# Runs a command inside a root with a clean environment: chroot ROOT "${fresh_root_env[@]}" COMMAND...
# (NAME=VALUE arguments before COMMAND add to it). X_SESSION_DISPLAY goes in too, so that the X servers
# of the tests in there keep clear of the displays it keeps them from out here.
# shellcheck disable=SC2034 # used by the scripts that source this file
fresh_root_env=(/usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
    DEBIAN_FRONTEND=noninteractive)
if [ -n "${X_SESSION_DISPLAY:-}" ]; then
    fresh_root_env+=("X_SESSION_DISPLAY=$X_SESSION_DISPLAY")
fi

# fresh_root_traps FUNCTION: FUNCTION runs on every way out, a signal's too (each signal ends the script
# with its own status, and the EXIT trap then runs FUNCTION once).
fresh_root_traps() {
    # shellcheck disable=SC2064 # the function's name is fixed now
    trap "$1" EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
}

# The process of the command that run_bounded runs, while it runs: fresh_root_remove stops it.
bounded_pid=

# run_bounded SECONDS COMMAND...: runs COMMAND with a time limit, and waits for it in a way that lets a
# signal to this shell run its traps at once (bash runs none while a command runs in the foreground).
run_bounded() {
    local seconds=$1 status=0
    shift
    timeout --kill-after=10 "$seconds" "$@" &
    bounded_pid=$!
    wait "$bounded_pid" || status=$?
    bounded_pid=
    return "$status"
}

# run_logged SECONDS LOG COMMAND...: run_bounded with the output in LOG, which is shown on failure.
run_logged() {
    local seconds=$1 log=$2
    shift 2
    if ! run_bounded "$seconds" "$@" >"$log" 2>&1; then
        echo "Failed (or timed out after $seconds s): $*" >&2
        tail -n 40 "$log" >&2
        return 1
    fi
}

# The Debian archive (not the security one) that this machine's apt sources name, the first found in
# /etc/apt/sources.list.d/*.sources and then in the one-line lists; DEBIAN_MIRROR, when set, instead.
debian_archive() {
    if [ -n "${DEBIAN_MIRROR:-}" ]; then
        echo "$DEBIAN_MIRROR"
        return
    fi
    local uri sources=(/etc/apt/sources.list.d/*.sources)
    local lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
    # A stanza whose types include deb and one of whose suites is a release itself (bookworm, stable),
    # not bookworm-updates or bookworm-security.
    uri=$(cat "${sources[@]}" 2>/dev/null | awk '
        BEGIN { RS = ""; FS = "\n" }
        {
            types = ""; uris = ""; suites = ""; enabled = "yes"
            for (i = 1; i <= NF; i++) {
                if ($i ~ /^#/ || !match($i, /^[A-Za-z-]+:/)) continue
                key = tolower(substr($i, 1, RLENGTH - 1)); value = substr($i, RLENGTH + 1)
                if (key == "types") types = value
                else if (key == "uris") uris = value
                else if (key == "suites") suites = value
                else if (key == "enabled") enabled = value
            }
            if (enabled ~ /no/ || (" " types " ") !~ /[ \t]deb[ \t]/) next
            n = split(suites, suite, /[ \t]+/)
            for (i = 1; i <= n; i++) {
                if (suite[i] !~ /^[a-z]+$/) continue
                split(uris, uri, /[ \t]+/)
                print (uri[1] != "" ? uri[1] : uri[2])
                exit
            }
        }' | head -n 1)
    if [ -z "$uri" ]; then
        uri=$(cat "${lists[@]}" 2>/dev/null | sed -e 's/#.*//' -e 's/\[[^]]*\]//' | awk '
            $1 == "deb" && $3 ~ /^[a-z]+$/ { print $2; exit }')
    fi
    if [ -z "$uri" ]; then
        echo "No Debian archive in this machine's apt sources; set DEBIAN_MIRROR" >&2
        return 1
    fi
    echo "${uri%/}"
}

# fresh_root_base RELEASE ROOT LOG [ARCH]: a minbase RELEASE in ROOT, a folder that does not exist yet,
# made by debootstrap (its output in LOG). ARCH (this machine's own unless given) may be another one
# that qemu-user runs (arm64): debootstrap then unpacks with --foreign and its second stage runs in the
# root under qemu (fresh_root_binfmt). Debootstrap's result is kept as a tarball per release,
# architecture, archive and day in FRESH_ROOT_CACHE (/var/cache/tarkanis-editor unless set; set it
# empty for none), and a later root of the same day is extracted anew from it rather than downloaded
# again: each root is still fresh, with nothing in it that ran before.
fresh_root_base() {
    local release=$1 target=$2 log=$3 arch=${4:-} archive cache=${FRESH_ROOT_CACHE-/var/cache/tarkanis-editor}
    local prefix tarball partial old tag=$1 foreign=()
    archive=$(debian_archive) || return 1
    if [ -n "$arch" ] && [ "$arch" != "$(dpkg --print-architecture)" ]; then
        tag="$release-$arch"
        foreign=(--foreign "--arch=$arch")
        fresh_root_binfmt "$arch" || return 1
    fi
    prefix="$cache/$tag-${archive//[^A-Za-z0-9.]/_}-"
    tarball="$prefix$(date -u +%Y%m%d).tar"
    if [ -n "$cache" ] && [ -f "$tarball" ]; then
        echo "$tag (debootstrap minbase from $archive) extracted from $tarball"
        mkdir "$target" \
            && run_logged 600 "$log" tar --numeric-owner --xattrs -xpf "$tarball" -C "$target"
        return
    fi
    echo "debootstrap --variant=minbase ${foreign[*]:+${foreign[*]} }$release from $archive"
    fresh_root_debootstrap "$release" "$target" "$archive" "$log" "${foreign[@]}" || return 1
    if [ ${#foreign[@]} -ne 0 ]; then
        echo "debootstrap's second stage of $tag, under qemu-user"
        run_logged 1800 "$log" chroot "$target" /debootstrap/debootstrap --second-stage || return 1
    fi
    [ -n "$cache" ] || return 0
    # Written aside and renamed, so that a run beside this one never extracts half a tarball. A cache
    # that cannot be written costs time, never the root.
    if mkdir -p "$cache" && partial=$(mktemp "$tarball.XXXXXX") \
        && timeout --foreground 600 tar --numeric-owner --xattrs -cpf "$partial" -C "$target" . \
        && mv -f "$partial" "$tarball"; then
        for old in "$prefix"*.tar; do
            [ "$old" = "$tarball" ] || rm -f "$old"
        done
    else
        echo "The base of $tag was not kept in $cache" >&2
        [ -n "${partial:-}" ] && rm -f "$partial"
    fi
    return 0
}

# fresh_root_debootstrap RELEASE ROOT ARCHIVE LOG [OPTIONS...]: debootstrap's download and unpacking,
# tried up to three times (network_retry), since the archive now and then fails to answer.
fresh_root_debootstrap() {
    local release=$1 script=
    # A release newer than this debootstrap (forky on Debian 12) is made as debootstrap's own scripts
    # make each new one: with sid's.
    if [ ! -e "/usr/share/debootstrap/scripts/$release" ]; then
        echo "debootstrap has no script for $release; it uses sid's"
        script=/usr/share/debootstrap/scripts/sid
    fi
    network_retry 3 fresh_root_debootstrap_once "$script" "$@"
}

# fresh_root_debootstrap_once SCRIPT RELEASE ROOT ARCHIVE LOG [OPTIONS...]: one try, with what a failed
# try left in ROOT removed first; SCRIPT, when not empty, is debootstrap's script for the release.
fresh_root_debootstrap_once() {
    local script=$1 release=$2 target=$3 archive=$4 log=$5 mount_point
    shift 5
    if [ -e "$target" ]; then
        while read -r mount_point; do
            umount "$mount_point" 2>/dev/null || umount -l "$mount_point" 2>/dev/null || true
        done < <(mounts_below "$target")
        [ -z "$(mounts_below "$target")" ] || return 1
        rm -rf --one-file-system "$target"
    fi
    run_logged 900 "$log" debootstrap --variant=minbase "$@" "$release" "$target" "$archive" ${script:+"$script"}
}

# The binfmt_misc entry that this shell registered, and whether it mounted binfmt_misc itself: both
# are undone by fresh_root_binfmt_remove (fresh_root_remove calls it).
binfmt_entry=
binfmt_mounted=false
binfmt_dir=/proc/sys/fs/binfmt_misc

# fresh_root_binfmt ARCH: makes the kernel run ARCH's programs through qemu-user (qemu-user-static),
# so that a root of ARCH can be entered with chroot. An entry that is there already for ARCH is used
# as it is; otherwise one is registered for this run alone, with the interpreter opened at once (the
# F flag), so that it works inside any root, and removed again at the end.
fresh_root_binfmt() {
    local arch=$1 qemu magic mask
    case "$arch" in
        arm64)
            qemu=/usr/bin/qemu-aarch64-static
            magic='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
            mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
            ;;
        *)
            echo "No qemu-user known here for the architecture $arch" >&2
            return 1
            ;;
    esac
    [ -x "$qemu" ] || { echo "$qemu is missing: install qemu-user-static" >&2; return 1; }
    if [ ! -f "$binfmt_dir/register" ]; then
        mount -t binfmt_misc binfmt_misc "$binfmt_dir" || {
            echo "binfmt_misc cannot be mounted here, so no $arch program can run" >&2
            return 1
        }
        binfmt_mounted=true
    fi
    # An enabled entry for aarch64's ELF header, whoever made it, serves if its interpreter was opened
    # when it was registered (flag F): a path to it would not lead anywhere inside the root.
    local entry
    for entry in "$binfmt_dir"/*; do
        [ "$(head -n 1 "$entry" 2>/dev/null)" = enabled ] \
            && grep -q '^flags:.*F' "$entry" \
            && grep -q '^magic 7f454c460201010000000000000000000200b700' "$entry" \
            && return 0
    done
    binfmt_entry="tarkanis-$arch-$$"
    if ! printf ':%s:M::%s:%s:%s:F\n' "$binfmt_entry" "$magic" "$mask" "$qemu" >"$binfmt_dir/register"; then
        echo "Registering $qemu with binfmt_misc failed" >&2
        binfmt_entry=
        return 1
    fi
    echo "$arch programs run through $qemu while this runs (binfmt_misc entry $binfmt_entry)"
}

# Undoes fresh_root_binfmt: the entry it registered goes, and binfmt_misc is unmounted again when this
# shell mounted it and no other entry is left in it.
fresh_root_binfmt_remove() {
    if [ -n "$binfmt_entry" ] && [ -f "$binfmt_dir/$binfmt_entry" ]; then
        echo -1 >"$binfmt_dir/$binfmt_entry" || true
    fi
    binfmt_entry=
    if $binfmt_mounted && [ -z "$(find "$binfmt_dir" -mindepth 1 -maxdepth 1 ! -name register ! -name status)" ]; then
        umount "$binfmt_dir" 2>/dev/null || true
    fi
    binfmt_mounted=false
}

# fresh_root_make RELEASE ROOT LOG [ARCH]: a fresh minbase RELEASE in ROOT (fresh_root_base), below a work
# folder that fresh_root_remove removes, with what programs inside need mounted in it: ROOT over
# itself, so that a mount namespace made inside has a "/" it can make private; /proc; /sys; this
# machine's /dev and /dev/pts; and fresh tmpfs on /dev/shm and /tmp. The binds are made private at
# once, so that nothing mounted inside reaches this machine's own /dev.
fresh_root_make() {
    local release=$1 target=$2 log=$3 arch=${4:-}
    fresh_root_base "$release" "$target" "$log" "$arch" || return 1
    mount --bind "$target" "$target" && mount --make-private "$target" \
        && mount -t proc proc "$target/proc" \
        && mount -t sysfs sysfs "$target/sys" \
        && mount --bind /dev "$target/dev" && mount --make-private "$target/dev" \
        && mount --bind /dev/pts "$target/dev/pts" && mount --make-private "$target/dev/pts" \
        && mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$target/dev/shm" \
        && mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$target/tmp" \
        || return 1
    cp /etc/resolv.conf "$target/etc/resolv.conf"
    # An archive snapshot's Release files expire after a week or so; FRESH_ROOT_ALLOW_EXPIRED=1 lets apt
    # take them all the same (off unless set: an expired Release file from the live archive is a
    # replayed one).
    if [ "${FRESH_ROOT_ALLOW_EXPIRED:-}" = 1 ]; then
        echo 'Acquire::Check-Valid-Until "false";' >"$target/etc/apt/apt.conf.d/99tarkanis-allow-expired"
    fi
    # No service of a package installed in there starts (nor could: there is no init).
    printf '#!/bin/sh\nexit 101\n' >"$target/usr/sbin/policy-rc.d"
    chmod 755 "$target/usr/sbin/policy-rc.d"
}

# fresh_root_remove WORK: ends what still runs in a root below WORK, unmounts everything mounted below
# it (debootstrap's own /proc and /sys too, should a time limit have stopped it), and removes WORK only
# when /proc/self/mountinfo shows nothing mounted below it any more; otherwise it leaves WORK in place,
# says what is still mounted, and fails.
fresh_root_remove() {
    local work=$1
    if [ -z "$work" ] || [ ! -d "$work" ]; then
        fresh_root_binfmt_remove
        return 0
    fi
    # timeout hands the signal on to its command (debootstrap, say), which must not write into the root
    # while it goes.
    stop_process "$bounded_pid" 15
    bounded_pid=
    local status=0
    remove_root_folder "$work" || status=1
    fresh_root_binfmt_remove
    return "$status"
}

# fresh_root_copy_tree SOURCE TARGET: the source tree at SOURCE as git sees it, with what is not
# committed yet, without build trees or anything else that .gitignore names, copied into TARGET.
fresh_root_copy_tree() {
    mkdir -p "$2"
    git -C "$1" ls-files -z --cached --others --exclude-standard \
        | while IFS= read -r -d '' path; do if [ -e "$1/$path" ]; then printf '%s\0' "$path"; fi; done \
        | tar -C "$1" --null --files-from=- -cf - | tar -C "$2" -xf -
}

# fresh_root_with_tree NAME RELEASE SOURCE: a work folder "$work" in TMPDIR (/var/tmp unless set), named
# after NAME, that goes again on every way out; a fresh RELEASE root "$target" in it; and the source
# tree at SOURCE copied into that root as "$tree".
fresh_root_with_tree() {
    work=$(mktemp -d "${TMPDIR:-/var/tmp}/tarkanis-$1.XXXXXX")
    target="$work/root"
    tree=/srv/tarkanis-editor
    fresh_root_traps fresh_root_work_end
    echo "== Making a fresh $2 root ($(date -u +%H:%M:%S))"
    fresh_root_make "$2" "$target" "$work/debootstrap.log"
    echo "== Copying the source tree into the root"
    fresh_root_copy_tree "$3" "$target$tree"
}

fresh_root_work_end() {
    local status=$?
    trap - EXIT
    fresh_root_remove "$work" || status=1
    exit "$status"
}

# fresh_root_in_tree SECONDS COMMAND [NAME=VALUE...]: the shell command COMMAND, run in "$tree" inside
# "$target" as root with a clean environment and the variables given, for SECONDS at most.
fresh_root_in_tree() {
    local seconds=$1 command=$2
    shift 2
    run_bounded "$seconds" chroot "$target" "${fresh_root_env[@]}" "$@" bash -c "cd $tree && $command"
}
