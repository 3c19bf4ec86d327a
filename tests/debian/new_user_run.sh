#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the README's two commands the way a new user of a Debian release meets them: in a fresh root of
# that release (mmdebstrap minbase with git, ca-certificates and sudo, and Xvfb for the desktop's X
# server), as a user in the sudo group with a password, typed into a terminal (a tmux pane) in a
# clone of this checkout that the user owns. sudo's password prompt is answered when it appears.
# scripts/run.sh must show the editor's window, which is then closed with File > Exit, and
# scripts/test.sh must end with every test passed. The run fails at once on a process stopped for
# the terminal, on a terminal that prints nothing for NEW_USER_RUN_QUIET seconds (300), on the window
# not appearing, on a command's limit, and on any failing test. Each root goes again on every way out.
#
# Usage: tests/debian/new_user_run.sh [--as-root] RELEASE...   (bookworm, trixie, or any suite that
# mmdebstrap makes). With --as-root the same person is root, whom nothing asks for a password.
# NEW_USER_RUN_REV: the revision of this checkout that the user clones (HEAD unless set).
# NEW_USER_RUN_LOGS: a folder that keeps the terminal's whole output of a failed run.
# NEW_USER_RUN_CACHE: where the base root's tarball is kept, one per release under its current key
#   (/var/cache/tarkanis-editor unless set; empty for none).
# DEBIAN_MIRROR: the archive (mmdebstrap's default, deb.debian.org, unless set).
# FRESH_ROOT_ALLOW_EXPIRED=1: an archive snapshot whose Release files have expired is taken all the same.
# TMPDIR names the folder for the roots (/var/tmp unless set). Needs root; installs mmdebstrap, tmux and
# xdotool when they are missing.
set -euo pipefail
source_tree=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/lib/processes.sh
source "$source_tree/scripts/lib/processes.sh"
# shellcheck source=scripts/lib/roots.sh
source "$source_tree/scripts/lib/roots.sh"

usage="Usage: $0 [--as-root] RELEASE..."
user=tarkanis
if [ "${1:-}" = --as-root ]; then
    user=root
    shift
fi
if [ $# -eq 0 ]; then
    echo "$usage" >&2
    exit 2
fi
for release in "$@"; do
    [[ $release =~ ^[a-z]+$ ]] || { echo "$usage (not a release: $release)" >&2; exit 2; }
done
if [ "$(id -u)" -ne 0 ]; then
    echo "$0 needs root: it runs mmdebstrap, mounts file systems and uses chroot." >&2
    exit 2
fi
"$source_tree/scripts/install-deps.sh" new-user

rev=$(git -C "$source_tree" rev-parse --verify "${NEW_USER_RUN_REV:-HEAD}^{commit}")
cache=${NEW_USER_RUN_CACHE-/var/cache/tarkanis-editor}
quiet=${NEW_USER_RUN_QUIET:-300}
password=new-user-password
title='^Tarkanis Save State Editor$'
# What a person's machine has beside the minimal system: the tools to fetch the source, sudo, and an
# X server, which stands in for the desktop's.
include=git,ca-certificates,sudo,xvfb
mmdebstrap_options=(--variant=minbase "--include=$include")
if [ "${FRESH_ROOT_ALLOW_EXPIRED:-}" = 1 ]; then
    mmdebstrap_options+=('--aptopt=Acquire::Check-Valid-Until "false"')
fi

step() {
    echo "== $* ($(date -u +%H:%M:%S))"
}

# What this run made and must undo, for the root in hand.
work=
partial=
tmux_socket=
xvfb_pid=

# Ends the session and all that runs in the root, and removes the work folder (remove_root_folder).
remove_work() {
    [ -n "$tmux_socket" ] && tmux -S "$tmux_socket" kill-server 2>/dev/null || true
    tmux_socket=
    stop_process "$xvfb_pid"
    xvfb_pid=
    if [ -n "$work" ] && [ -d "$work" ]; then
        local folder=$work
        work=
        remove_root_folder "$folder"
    fi
    work=
}

finish() {
    local status=$?
    trap - EXIT
    [ -n "$partial" ] && rm -f "$partial"
    remove_work || status=1
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# An expired Release file is named as such, with the way to accept it.
explain_apt_failure() {
    if grep -E "Release file for .* is expired" "$1" >&2; then
        echo "The archive's Release file has expired, so apt trusts none of its package lists; an archive" \
            "snapshot's expire after a while, and FRESH_ROOT_ALLOW_EXPIRED=1 accepts them." >&2
    fi
}

# base_tarball RELEASE: sets base to a tarball of the fresh root. Kept in the cache under its current
# key (release, what goes in, archive, day), written aside and renamed, so that no run ever finds half
# a tarball; older keys of the release go.
base_tarball() {
    local release=$1 key log="$work/mmdebstrap.log" old
    key=$(printf '%s\n' "$release" "${mmdebstrap_options[@]}" "${DEBIAN_MIRROR:-}" | sha256sum | cut -c1-12)
    if [ -n "$cache" ]; then
        base="$cache/new-user-$release-$key-$(date -u +%Y%m%d).tar"
        if [ -f "$base" ]; then
            echo "The $release base from $base"
            return 0
        fi
        mkdir -p "$cache"
        partial=$(mktemp --suffix=.tar "$cache/partial-new-user-$release.XXXXXX")
    else
        partial="$work/base.tar"
    fi
    echo "mmdebstrap ${mmdebstrap_options[*]} $release"
    if ! bounded 1200 "mmdebstrap of $release" mmdebstrap "${mmdebstrap_options[@]}" "$release" "$partial" \
        ${DEBIAN_MIRROR:+"$DEBIAN_MIRROR"} >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        explain_apt_failure "$log"
        echo "mmdebstrap failed for $release" >&2
        return 1
    fi
    if [ -z "$cache" ]; then
        base=$partial
    else
        mv -f "$partial" "$base"
        for old in "$cache/new-user-$release-"*.tar; do
            [ "$old" = "$base" ] || rm -f "$old"
        done
    fi
    partial=
}

# make_root RELEASE: the fresh root "$target" with what a session needs mounted in it, the user, and
# the clone of this checkout in the user's home.
make_root() {
    local release=$1
    work=$(mktemp -d "${TMPDIR:-/var/tmp}/tarkanis-new-user-$release.XXXXXX")
    target="$work/root"
    base_tarball "$release"
    mkdir "$target"
    bounded 600 "unpacking the $release base" tar --numeric-owner --xattrs -xpf "$base" -C "$target"
    # The root over itself first, made private, so that nothing mounted inside reaches this machine.
    mount --bind "$target" "$target" && mount --make-private "$target"
    mount -t proc proc "$target/proc"
    mount -t sysfs sysfs "$target/sys"
    mount --bind /dev "$target/dev" && mount --make-private "$target/dev"
    mount --bind /dev/pts "$target/dev/pts" && mount --make-private "$target/dev/pts"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$target/dev/shm"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$target/tmp"
    cp /etc/resolv.conf /etc/hosts "$target/etc/"
    # No service of a package installed in there starts: this machine's init is not the root's.
    printf '#!/bin/sh\nexit 101\n' >"$target/usr/sbin/policy-rc.d"
    chmod 755 "$target/usr/sbin/policy-rc.d"
    home=/root
    if [ "$user" != root ]; then
        chroot "$target" useradd --create-home --shell /bin/bash --groups sudo "$user"
        echo "$user:$password" | chroot "$target" chpasswd
        home="/home/$user"
    fi
    git clone --quiet --no-checkout --no-hardlinks "$source_tree" "$target$home/tarkanis-editor"
    git -C "$target$home/tarkanis-editor" checkout --quiet --detach "$rev"
    chroot "$target" chown -R "$user:$user" "$home/tarkanis-editor"
}

# Starts the user's X server in the root (the display a desktop would give the session): sets display.
start_display() {
    local uid gid
    uid=$(chroot "$target" id -u "$user")
    gid=$(chroot "$target" id -g "$user")
    : >"$work/display"
    chroot --userspec="$uid:$gid" "$target" /usr/bin/env -i PATH=/usr/bin:/bin HOME="$home" \
        Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    if ! wait_until 30 test -s "$work/display"; then
        echo "The user's X server did not start within 30 s; its log:" >&2
        cat "$work/xvfb.log" >&2
        return 1
    fi
    display=":$(tr -d '[:space:]' <"$work/display")"
    echo "The user's session has the display $display"
}

pane() {
    tmux -S "$tmux_socket" "$@"
}

# Opens the user's terminal: a login shell in a tmux pane, its output kept in the terminal log.
open_terminal() {
    local keep=DISPLAY,LANG session_env=(TERM=xterm-256color LANG=C.UTF-8 "DISPLAY=$display")
    # On a machine shared with other X servers, the tests' own servers keep to the displays given.
    if [ -n "${X_SESSION_DISPLAY:-}" ]; then
        keep+=,X_SESSION_DISPLAY
        session_env+=("X_SESSION_DISPLAY=$X_SESSION_DISPLAY")
    fi
    tmux_socket="$work/tmux.socket"
    terminal_log="$work/terminal.log"
    : >"$terminal_log"
    pane -f /dev/null new-session -d -s person -x 160 -y 48 \
        chroot "$target" /usr/bin/env -i "${session_env[@]}" /bin/su --whitelist-environment="$keep" - "$user"
    pane pipe-pane -t person -o "cat >>'$terminal_log'"
    if ! wait_until 30 shell_prompt_shown; then
        echo "The user's shell did not show its prompt within 30 s; the terminal shows:" >&2
        pane capture-pane -p -t person >&2
        return 1
    fi
}

shell_prompt_shown() {
    pane capture-pane -p -t person | grep -q "^$user@.*[\$#] *$"
}

# type_line TEXT: types TEXT into the terminal and presses Enter.
type_line() {
    pane send-keys -t person -l "$1"
    pane send-keys -t person Enter
}

# The terminal's output from byte OFFSET on (0 unless given), without carriage returns and without
# the escape sequences that colour it (ctest colours its summary in a terminal).
terminal_text() {
    tail -c +"$((${1:-0} + 1))" "$terminal_log" | tr -d '\r' | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g'
}

# The processes in the root that the kernel stopped (state T): one of them touched a terminal whose
# foreground it is not in, and will wait for ever.
stopped_processes() {
    local pid state
    for pid in $(processes_below "$work"); do
        state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1) || continue
        [ "$state" = T ] && echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    done
    return 0
}

fail_with_terminal() {
    echo "FAIL - $*" >&2
    if [ -n "${NEW_USER_RUN_LOGS:-}" ] && mkdir -p "$NEW_USER_RUN_LOGS"; then
        cp "$terminal_log" "$NEW_USER_RUN_LOGS/terminal-$release.log" \
            && echo "The terminal's whole output is in $NEW_USER_RUN_LOGS/terminal-$release.log" >&2
    fi
    echo "The terminal shows:" >&2
    pane capture-pane -p -t person -S -40 >&2 || true
    exit 1
}

# Closes the editor's window WINDOW as a person would: File > Exit.
close_editor() {
    DISPLAY=$display xdotool windowfocus --sync "$1" 2>/dev/null || true
    DISPLAY=$display xdotool key --clearmodifiers alt+f
    sleep 1
    DISPLAY=$display xdotool key --clearmodifiers x
}

# answer_sudo TEXT STARTED: types the password once for each new prompt of sudo's in TEXT, the
# command's output so far (which began at STARTED); a prompt that comes back means it was refused.
answer_sudo() {
    local seen
    seen=$(grep -c "\\[sudo\\] password for $user:" <<<"$1" || true)
    ((seen > answered_here)) || return 0
    ((seen <= 1)) || fail_with_terminal "sudo asked for the password again: it was refused"
    sleep 0.5
    pane send-keys -t person -l "$password"
    pane send-keys -t person Enter
    answered_here=$seen
    prompts=$((prompts + 1))
    echo "  sudo asked for the password after $((SECONDS - $2)) s; it was typed in"
}

# no_stopped_process COMMAND STARTED: fails when the kernel has stopped a process in the root.
no_stopped_process() {
    local stopped
    stopped=$(stopped_processes)
    [ -z "$stopped" ] || fail_with_terminal "$1: a process was stopped for the terminal" \
        "after $((SECONDS - $2)) s (state T):"$'\n'"$stopped"
}

# The processes in the root beside the session itself: its X server, su (the pane's own process) and
# the login shell that su started.
command_processes() {
    local pid su_pid parent
    su_pid=$(pane display-message -p -t person '#{pane_pid}')
    for pid in $(processes_below "$work"); do
        [ "$pid" = "$xvfb_pid" ] || [ "$pid" = "$su_pid" ] && continue
        parent=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f2) || continue
        [ -n "$parent" ] && [ "$parent" != "$su_pid" ] || continue
        echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    done
}

no_command_process() {
    [ -z "$(command_processes)" ]
}

# Ctrl+C, pressed while the first install downloads, must end the whole command: soon nothing of it
# runs any more in the root, and the shell is back. Pressed mid-download it ends at once; pressed at
# the first package's download, apt-get, which alone gets it in sudo's own terminal, may still unpack
# some packages until its dpkg is cut short, which took 3 to 8 s here: hence 30 s.
interrupt_first_install() {
    local command=scripts/test.sh started=$SECONDS from text pressed said
    from=$(wc -c <"$terminal_log")
    type_line "$command"
    while :; do
        sleep 0.2
        text=$(terminal_text "$from")
        answer_sudo "$text" "$started"
        no_stopped_process "$command" "$started"
        # apt's line for a package's download, "Get:N URL SUITE/main ARCH NAME ARCH VERSION [SIZE]",
        # unlike those of the package lists, which name no version.
        grep -Eq 'Get:[0-9]+ [^ ]+ [^ ]+ [a-z0-9]+ [^ ]+ [a-z0-9]+ [^ ]+ \[[0-9.,]+ [kM]?B\]' <<<"$text" && break
        ((SECONDS - started < 300)) || fail_with_terminal "$command downloaded no package within 300 s"
        [ -n "$(command_processes)" ] || ((SECONDS - started < 10)) \
            || fail_with_terminal "$command ended before it downloaded a package"
    done
    from=$(wc -c <"$terminal_log")
    pane send-keys -t person C-c
    pressed=$(now_us)
    if ! wait_until 30 no_command_process; then
        fail_with_terminal "$command still runs 30 s after Ctrl+C, during its first install:"$'\n'"$(command_processes)"
    fi
    echo "  Ctrl+C during the first install's download ended $command in $((($(now_us) - pressed) / 1000)) ms," \
        "with nothing of it left running"
    wait_until 10 shell_prompt_shown || fail_with_terminal "the shell's prompt did not come back after Ctrl+C"
    # The install itself must say how it ended (interrupted, or some packages not installed), rather
    # than hand a half-made system on to the build.
    said=$(terminal_text "$from" | grep -Eo -m 1 'install-deps\.sh: (interrupted|apt-get install ended, but .*)') \
        || fail_with_terminal "after Ctrl+C, $command did not say that its install was cut short"
    echo "  it said: ${said#install-deps.sh: }" | cut -c1-160
}

# run_command COMMAND LIMIT: types COMMAND into the terminal and watches it until its exit status
# shows, answering sudo's prompt; sets exit_status, and window_shown for scripts/run.sh.
run_command() {
    local command=$1 limit=$2 started=$SECONDS size=0 new_size quiet_since=$SECONDS
    local window last_report=$SECONDS
    local from
    from=$(wc -c <"$terminal_log")
    window_shown=false
    exit_status=
    type_line "$command; echo \"[exit status \$?]\""
    while :; do
        sleep 1
        text=$(terminal_text "$from")
        answer_sudo "$text" "$started"
        no_stopped_process "$command" "$started"
        if [[ $text =~ \[exit\ status\ ([0-9]+)\] ]]; then
            exit_status=${BASH_REMATCH[1]}
            return 0
        fi
        if [ "$command" = scripts/run.sh ] && ! $window_shown \
            && window=$(DISPLAY=$display xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1) \
            && [ -n "$window" ]; then
            window_shown=true
            echo "  the editor's window appeared after $((SECONDS - started)) s; closing it with File > Exit"
            close_editor "$window"
        fi
        new_size=$(wc -c <"$terminal_log")
        if ((new_size != size)); then
            size=$new_size
            quiet_since=$SECONDS
        elif ((SECONDS - quiet_since >= quiet)); then
            fail_with_terminal "$command printed nothing for $quiet s"
        fi
        ((SECONDS - started < limit)) || fail_with_terminal "$command did not finish within $limit s"
        if ((SECONDS - last_report >= 60)); then
            last_report=$SECONDS
            echo "  $command: $((SECONDS - started)) s: $(terminal_text | grep -v '^[[:space:]]*$' | tail -n 1 | cut -c1-100)"
        fi
    done
}

# open_session RELEASE: a fresh root, the user's display and terminal, in the clone.
open_session() {
    make_root "$1"
    start_display
    open_terminal
    prompts=0
    answered_here=0
    type_line "cd ~/tarkanis-editor"
}

who="the user $user (sudo group)"
[ "$user" = root ] && who=root
for release in "$@"; do
    # In a root of its own, so that the first run below meets a machine that nothing was installed on.
    step "Ctrl+C during the first install of scripts/test.sh, in a fresh $release root"
    open_session "$release"
    interrupt_first_install
    remove_work

    release_started=$SECONDS
    step "A fresh $release root, with $who and a clone of ${rev:0:12}"
    open_session "$release"
    summary=()
    for command in scripts/run.sh scripts/test.sh; do
        step "$command, typed into the user's terminal"
        answered_here=0
        command_started=$SECONDS
        limit=1800
        [ "$command" = scripts/test.sh ] && limit=3600
        run_command "$command" "$limit"
        seconds=$((SECONDS - command_started))
        installed=$(grep -Eo '[0-9]+ newly installed' <<<"$text" | tail -n 1 || true)
        if [ "$command" = scripts/run.sh ]; then
            $window_shown || fail_with_terminal "scripts/run.sh ended (status $exit_status) without the editor's window"
            [ "$exit_status" = 0 ] || fail_with_terminal "scripts/run.sh ended with status $exit_status"
            summary+=("scripts/run.sh: $seconds s, ${installed:-nothing newly installed}, window shown and closed")
        else
            [ "$exit_status" = 0 ] || fail_with_terminal "scripts/test.sh ended with status $exit_status"
            tests=$(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' <<<"$text" | tail -n 1 || true)
            [[ $tests == "100% tests passed, 0 tests failed"* ]] \
                || fail_with_terminal "scripts/test.sh did not report every test passed (${tests:-no summary})"
            summary+=("scripts/test.sh: $seconds s, ${installed:-nothing newly installed}, $tests")
        fi
    done
    type_line exit
    remove_work
    step "$release as $who: passed in $((SECONDS - release_started)) s, $prompts password prompt(s)"
    printf '  %s\n' "${summary[@]}"
done
