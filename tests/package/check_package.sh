#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package as a distribution and a user meet it:
#   1. lintian finds no error and no warning in it;
#   2. its files pass the build's install test (tests/install_test.cmake): the desktop entry and the
#      AppStream metainfo pass their validators and name what is installed, the icons are whole;
#   3. apt installs it without recommended packages, with what it depends on, into a fresh root of
#      the Debian release given (debootstrap minbase) that holds nothing else, and the program
#      installed there shows its window on an X server and opens Help > About with its picture (read
#      through an image plugin the package must pull in);
#   4. apt-get purge then leaves none of the package's files behind.
# Usage: tests/package/check_package.sh [--arch ARCH] [RELEASE] [PACKAGE.deb]
#   ARCH: the package's architecture, this machine's unless given; arm64 on amd64 checks the arm64
#   package in an arm64 root whose programs run under qemu-user. RELEASE: any Debian suite that
#   debootstrap can make (bookworm unless given; trixie, forky, sid); without a package,
#   scripts/package.sh (scripts/package-arm64.sh for arm64) makes it.
# Needs root (debootstrap, mount, chroot). The root comes from the archive that this machine's apt
# sources name (DEBIAN_MIRROR, when set, instead) and lies in TMPDIR (/var/tmp unless set);
# FRESH_ROOT_ALLOW_EXPIRED=1 takes a snapshot's expired Release files. Every wait has a time limit.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/debian/fresh_root.sh
source "$root/tests/debian/fresh_root.sh"
# shellcheck source=scripts/lib/x_session.sh
source "$root/scripts/lib/x_session.sh"
# shellcheck source=scripts/lib/editor_driver.sh
source "$root/scripts/lib/editor_driver.sh"

usage="Usage: $0 [--arch ARCH] [RELEASE] [PACKAGE.deb]"
native_arch=$(dpkg --print-architecture)
arch=$native_arch
if [ "${1:-}" = --arch ]; then
    [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
    arch=$2
    shift 2
fi
release=bookworm
if [[ ${1:-} =~ ^[a-z]+$ ]]; then
    release=$1
    shift
fi
if [ $# -gt 1 ]; then
    echo "$usage" >&2
    exit 2
fi
# What file(1) says of a program built for the architecture.
declare -A elf_machine=([amd64]=x86-64 [arm64]="ARM aarch64")
if [ -z "${elf_machine[$arch]:-}" ]; then
    echo "$0: no check for the architecture $arch (amd64, arm64)" >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "$0 needs root: it runs debootstrap, mounts file systems and uses chroot." >&2
    exit 2
fi

step() {
    echo "== $*"
}

purposes=(package package-check)
if [ "$arch" != "$native_arch" ]; then
    purposes+=("$arch")
    # Each of the program's steps takes several times as long under qemu-user.
    timeout=60
fi
"$root/scripts/install-deps.sh" "${purposes[@]}"

work=$(mktemp -d "${TMPDIR:-/var/tmp}/tarkanis-package.XXXXXX")
target="$work/root"
program_pid=
X_SESSION_DIR='' X_SERVER_PID='' X_WM_PID=''

# Runs on every exit: stops what was started, then unmounts and removes the root.
cleanup() {
    local status=$?
    trap - EXIT INT TERM HUP
    # Whatever fails in here, the rest must still run.
    set +eu
    stop_process "$program_pid" 0
    [ -n "$X_SESSION_DIR" ] && x_session_stop 2>/dev/null
    fresh_root_remove "$work" || status=1
    exit "$status"
}
fresh_root_traps cleanup

# Runs a command inside the new root with a clean environment; NAME=VALUE arguments come first.
in_target=(chroot "$target" "${fresh_root_env[@]}")
in_target() {
    "${in_target[@]}" "$@"
}

package=${1:-}
if [ -z "$package" ]; then
    step "Building the package"
    if [ "$arch" = "$native_arch" ]; then
        run_bounded 1800 "$root/scripts/package.sh" | tee "$work/package.log"
    else
        run_bounded 3600 "$root/scripts/package-$arch.sh" | tee "$work/package.log"
    fi
    package=$(tail -n 1 "$work/package.log")
fi
package=$(realpath "$package")
[ -f "$package" ] || { echo "No package at $package" >&2; exit 2; }
name=$(dpkg-deb --field "$package" Package)

step "The package's architecture and its program's"
package_arch=$(dpkg-deb --field "$package" Architecture)
dpkg-deb --extract "$package" "$work/contents"
program_type=$(file -b "$work/contents/usr/bin/tarkanis-editor")
echo "Architecture: $package_arch; usr/bin/tarkanis-editor: $program_type"
if [ "$package_arch" != "$arch" ] || [[ $program_type != *", ${elf_machine[$arch]},"* ]]; then
    echo "$(basename "$package") should be an $arch package holding an ${elf_machine[$arch]} program" >&2
    exit 1
fi

step "lintian $(basename "$package")"
# Its temporary files (mldbm-elf-*, which it leaves) go into the work folder, which goes at the end.
mkdir "$work/lintian-tmp"
TMPDIR="$work/lintian-tmp" run_bounded 600 lintian --fail-on error,warning --display-info "$package"

step "Checking the installed files in the package: desktop entry, metainfo, icons, manual page"
# The same check as the build's install test, on the package's own files.
cmake -DSCRATCH="$work/contents/usr" -DBINDIR=bin -DDATADIR=share -DMANDIR=share/man \
    -DDOCDIR="share/doc/$name" -P "$root/tests/install_test.cmake"

step "Making a fresh $release $arch root"
fresh_root_make "$release" "$target" "$work/debootstrap.log" "$arch"

# Without recommended packages, as a careful user installs it: the package's own dependencies alone
# must bring everything the program needs.
step "Installing $(basename "$package") with apt --no-install-recommends"
cp "$package" "$target/tmp/"
network_retry 3 run_logged 600 "$work/apt-update.log" "${in_target[@]}" apt-get update
network_retry 3 run_logged 1200 "$work/apt-install.log" "${in_target[@]}" \
    apt-get install -y --no-install-recommends "./tmp/$(basename "$package")"
# shellcheck disable=SC2016 # dpkg-query's own field syntax
status=$(in_target dpkg-query -W -f '${Status}' "$name")
if [ "$status" != "install ok installed" ]; then
    echo "$name is not installed after apt-get install: $status" >&2
    exit 1
fi
in_target dpkg-query -L "$name" | grep -v '^/\.$' >"$work/files"
echo "$name installed: $(wc -l <"$work/files") paths"
# The window is titled with the name the package's desktop entry gives the menus.
desktop_entry=$(grep '^/usr/share/applications/.*\.desktop$' "$work/files" | head -n 1)
main_window_title=$(sed -n 's/^Name=//p' "$target$desktop_entry")
title="^$main_window_title\$"

step "Starting the installed tarkanis-editor under Xvfb"
# The X server runs outside the root, so that nothing but the package and what it depends on is
# installed in there; the program reaches the server through its socket.
# A window manager (on the host too) gives the window the keyboard focus, to open the about box.
x_session_start --window-manager
mkdir -p "$target/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$target/tmp/.X11-unix"
mount --make-private "$target/tmp/.X11-unix"
mkdir -p "$target/run/user" && mkdir -m 700 "$target/run/user/0"
# Started straight from this shell, not through a function, so that $! is the program itself: chroot
# and env each replace themselves with the next.
"${in_target[@]}" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR=/run/user/0 QT_QPA_PLATFORM=xcb \
    /usr/bin/tarkanis-editor >"$work/program.log" 2>&1 &
program_pid=$!
if ! wait_until 60 x_window_exists "$title"; then
    echo "No window titled '$main_window_title' appeared within 60 s; the program's output:" >&2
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
if ! wait_until 10 process_gone "$program_pid"; then
    echo "The program did not end within 10 s of SIGTERM" >&2
    exit 1
fi
wait "$program_pid" 2>/dev/null || true
program_pid=
x_session_stop
umount "$target/tmp/.X11-unix"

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
step "Package checks passed on $release ($arch)"
