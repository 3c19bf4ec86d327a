#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package as a distribution and a user meet it:
#   1. lintian finds no error and no warning in it;
#   2. its desktop entry and AppStream metainfo pass desktop-file-validate and appstreamcli;
#   3. apt installs it, with what it depends on, into a fresh Debian 12 root (debootstrap minbase)
#      that holds nothing else, and the program installed there shows its window on an X server and
#      opens Help > About with its picture (read through an image plugin the package must pull in);
#   4. apt-get purge then leaves none of the package's files behind.
# Usage: tests/package/check_package.sh [PACKAGE.deb]   (without one, scripts/package.sh makes it)
# Needs root (debootstrap, mount, chroot). DEBIAN_MIRROR names the mirror (http://deb.debian.org/debian
# unless set); TMPDIR the folder for the new root (/var/tmp unless set). Every wait has a time limit.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/e2e/x_session.sh
source "$root/tests/e2e/x_session.sh"
# shellcheck source=tests/e2e/editor_driver.sh
source "$root/tests/e2e/editor_driver.sh"

app_id=org.example.TarkanisEditor
title='^Tarkanis Save State Editor$'
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

if [ $# -gt 1 ]; then
    echo "Usage: $0 [PACKAGE.deb]" >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "$0 needs root: it runs debootstrap, mounts file systems and uses chroot." >&2
    exit 2
fi

step() {
    echo "== $*"
}

"$root/scripts/install-deps.sh" package package-check

work=$(mktemp -d "${TMPDIR:-/var/tmp}/tarkanis-package.XXXXXX")
target="$work/root"
mounts=()
program_pid=
X_SESSION_DIR='' X_SERVER_PID='' X_WM_PID=''

# Runs on every exit: stops what was started, unmounts in reverse order, and removes the work folder
# only once nothing is mounted below it (a bind mount of /dev must never be deleted through).
cleanup() {
    local status=$? index
    trap - EXIT INT TERM
    # Whatever fails in here, the rest must still run.
    set +eu
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill -KILL "$program_pid" 2>/dev/null
    fi
    [ -n "$X_SESSION_DIR" ] && x_session_stop 2>/dev/null
    for ((index = ${#mounts[@]} - 1; index >= 0; index--)); do
        umount -R "${mounts[index]}" 2>/dev/null || umount -R -l "${mounts[index]}"
    done
    # debootstrap mounts /proc and /sys in the root itself while it runs; a timeout can leave them.
    findmnt -rn -o TARGET | grep "^$work/" | sort -r | while read -r mount_point; do
        umount -R "$mount_point" 2>/dev/null || umount -R -l "$mount_point"
    done
    if findmnt -rn -o TARGET | grep -q "^$work/"; then
        echo "Still mounted below $work; it is left in place:" >&2
        findmnt -rn -o TARGET | grep "^$work/" >&2
        status=1
    else
        rm -rf --one-file-system "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# run_logged SECONDS LOG COMMAND...: runs COMMAND with a time limit, its output in LOG, which is shown
# on failure.
run_logged() {
    local seconds=$1 log=$2
    shift 2
    if ! timeout --kill-after=10 "$seconds" "$@" >"$log" 2>&1; then
        echo "Failed (or timed out after $seconds s): $*" >&2
        tail -n 40 "$log" >&2
        return 1
    fi
}

# Runs a command inside the new root with a clean environment; NAME=VALUE arguments come first.
in_target=(chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
    DEBIAN_FRONTEND=noninteractive)
in_target() {
    "${in_target[@]}" "$@"
}

package=${1:-}
if [ -z "$package" ]; then
    step "Building the package"
    "$root/scripts/package.sh" | tee "$work/package.log"
    package=$(tail -n 1 "$work/package.log")
fi
package=$(realpath "$package")
[ -f "$package" ] || { echo "No package at $package" >&2; exit 2; }
name=$(dpkg-deb --field "$package" Package)

step "lintian $(basename "$package")"
timeout 600 lintian --fail-on error,warning --display-info "$package"

step "Validating the desktop entry and the metainfo in the package"
dpkg-deb --extract "$package" "$work/contents"
desktop-file-validate "$work/contents/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$work/contents/usr/share/metainfo/$app_id.metainfo.xml"
# The tree check also finds the desktop entry that the metainfo's launchable names.
appstreamcli validate-tree --no-net "$work/contents"

step "Making a fresh Debian 12 root (debootstrap minbase, $mirror)"
run_logged 900 "$work/debootstrap.log" debootstrap --variant=minbase bookworm "$target" "$mirror"
mount -t proc proc "$target/proc" && mounts+=("$target/proc")
mount -t sysfs sysfs "$target/sys" && mounts+=("$target/sys")
mount --rbind /dev "$target/dev" && mounts+=("$target/dev")
mount --make-rslave "$target/dev"
cp /etc/resolv.conf "$target/etc/resolv.conf"
# No service of a dependency starts inside the root.
printf '#!/bin/sh\nexit 101\n' >"$target/usr/sbin/policy-rc.d"
chmod 755 "$target/usr/sbin/policy-rc.d"

step "Installing $(basename "$package") with apt"
cp "$package" "$target/tmp/"
run_logged 600 "$work/apt-update.log" "${in_target[@]}" apt-get update
run_logged 900 "$work/apt-install.log" "${in_target[@]}" \
    apt-get install -y "./tmp/$(basename "$package")"
# shellcheck disable=SC2016 # dpkg-query's own field syntax
status=$(in_target dpkg-query -W -f '${Status}' "$name")
if [ "$status" != "install ok installed" ]; then
    echo "$name is not installed after apt-get install: $status" >&2
    exit 1
fi
in_target dpkg-query -L "$name" | grep -v '^/\.$' >"$work/files"
echo "$name installed: $(wc -l <"$work/files") paths"

step "Starting the installed tarkanis-editor under Xvfb"
# The X server runs outside the root, so that nothing but the package and what it depends on is
# installed in there; the program reaches the server through its socket.
# A window manager (on the host too) gives the window the keyboard focus, to open the about box.
x_session_start --window-manager
mkdir -p "$target/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$target/tmp/.X11-unix" && mounts+=("$target/tmp/.X11-unix")
mkdir -p "$target/run/user" && mkdir -m 700 "$target/run/user/0"
# Started straight from this shell, not through a function, so that $! is the program itself: chroot
# and env each replace themselves with the next.
"${in_target[@]}" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR=/run/user/0 QT_QPA_PLATFORM=xcb \
    /usr/bin/tarkanis-editor >"$work/program.log" 2>&1 &
program_pid=$!
if ! wait_until 60 x_window_exists "$title"; then
    echo "No window titled 'Tarkanis Save State Editor' appeared within 60 s; the program's output:" >&2
    cat "$work/program.log" >&2
    exit 1
fi
window=$(x_window_named "$title")
# Qt sets _NET_WM_PID to its own process id: the window is the installed program's, not another's.
window_pid=$(xprop -id "$window" _NET_WM_PID | awk '{ print $NF }')
if [ "$window_pid" != "$program_pid" ]; then
    echo "The window belongs to process $window_pid, not to the program started in the root" \
        "($program_pid)" >&2
    exit 1
fi
echo "Window $window shown by the installed program (process $program_pid): $(x_window_rect "$window")"
# The about box's picture comes from Qt's SVG image plugin, which no library the program links names:
# only the package's own dependency brings it into the root. Without it the program says so.
if ! wait_until "$timeout" main_window_ready || ! help_about || ! wait_until "$timeout" about_box_focused; then
    echo "Help > About did not show the about box with the focus; the program's output:" >&2
    cat "$work/program.log" >&2
    exit 1
fi
if grep -q "picture cannot be read" "$work/program.log"; then
    echo "The about box shows no picture; the program's output:" >&2
    cat "$work/program.log" >&2
    exit 1
fi
echo "About box $(about_box) shown with its picture: $(x_window_rect "$(about_box)")"
kill -TERM "$program_pid"
if ! wait_until 10 bash -c "! kill -0 $program_pid 2>/dev/null"; then
    echo "The program did not end within 10 s of SIGTERM" >&2
    exit 1
fi
wait "$program_pid" 2>/dev/null || true
program_pid=
x_session_stop
umount "$target/tmp/.X11-unix"
unset 'mounts[-1]'

step "apt-get purge $name"
run_logged 600 "$work/apt-purge.log" "${in_target[@]}" apt-get purge -y "$name"
left=()
while IFS= read -r path; do
    [ -e "$target$path" ] || [ -L "$target$path" ] || continue
    # A folder stays rightly when another installed package owns it too.
    if [ -d "$target$path" ] && [ ! -L "$target$path" ] \
        && in_target dpkg-query -S "$path" >/dev/null 2>&1; then
        continue
    fi
    left+=("$path")
done <"$work/files"
for record in "$target/var/lib/dpkg/info/$name".*; do
    [ -e "$record" ] && left+=("${record#"$target"}")
done
# shellcheck disable=SC2016 # dpkg-query's own field syntax
status=$(in_target dpkg-query -W -f '${Status}' "$name" 2>/dev/null || true)
case "$status" in
    "" | *" not-installed") ;;
    *) left+=("(dpkg still records the package: $status)") ;;
esac
if [ ${#left[@]} -ne 0 ]; then
    echo "Left behind after apt-get purge:" >&2
    printf '  %s\n' "${left[@]}" >&2
    exit 1
fi
echo "Nothing of $name is left: all $(wc -l <"$work/files") paths are gone or belong to other packages"
step "Package checks passed"
