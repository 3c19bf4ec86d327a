#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that one job needs, if any are missing. Each script names its own job,
# so that nobody gets the tools of another:
#   run      building and running the editor
#   test     run, and building and running the whole test suite, the benchmarks and the screenshots
#   fuzz     building and running the fuzz targets with clang
#   coverage test, and gcovr, which reports which lines the test suite runs (scripts/coverage.sh)
#   wayland  the window tests as native Wayland clients (with test, which builds them)
#   package  building the Debian package here (dpkg-buildpackage), without its tests
#   package-check  Debian's tools that build, check, install and reproduce the package in clean roots
#            of their own (tests/debian/check_debian.sh), and qemu-user for the arm64 root
#   windows  cross-building the editor for Windows, its tests under wine and its Windows packages
#   windows-source  fetching Debian's source of the host's Qt alone (scripts/build-windows.sh --fetch-source)
#   windows-check  the Windows program's checks in an X server under wine (with windows)
#   new-user the check that types the README's commands into a terminal as a new user would, in fresh
#            roots made by mmdebstrap (tests/debian/new_user_run.sh)
# Usage: scripts/install-deps.sh PURPOSE...
set -euo pipefail
# shellcheck source=scripts/lib/processes.sh
source "$(dirname "$0")/lib/processes.sh"
# Ctrl+C ends the whole run at once, even when apt-get, which catches it, exits by itself instead.
trap 'echo "$0: interrupted" >&2; exit 130' INT

run=(
    g++ make cmake
    qt6-base-dev qt6-svg-dev libgl-dev qt6-wayland
    fonts-dejavu-core
)
# Qt's SVG image plugin, which reads the about box's picture, is a package of its own from Debian 13
# on (qt6-svg-plugins); on Debian 12 it lies in libqt6svg6, which qt6-svg-dev brings.
if [ "$(. /etc/os-release && echo "${ID:-} ${VERSION_ID:-}")" != "debian 12" ]; then
    run+=(qt6-svg-plugins)
fi
# A private X server with a window manager, driven by xdotool, as the tests and checks use it.
x_session=(xvfb xauth xdotool x11-utils openbox)
test=(
    "${run[@]}" "${x_session[@]}"
    libgtest-dev libgmock-dev googletest libbenchmark-dev pkg-config
    imagemagick strace time fonts-dejavu-extra
    desktop-file-utils appstream
)
fuzz=(clang libclang-rt-dev make cmake)
coverage=("${test[@]}" gcovr)
wayland=(weston qt6-wayland)
package=("${run[@]}" dpkg-dev debhelper fakeroot)
package_check=(
    "${package[@]}" sbuild mmdebstrap uidmap autopkgtest piuparts reprotest disorderfs faketime lintian
    qemu-user-static git xz-utils
)
# The host's Qt builds the tools that run during the build and serves as the cross Qt's host tools;
# GoogleTest comes as source, to be built for Windows.
windows=(
    g++-mingw-w64-x86-64-posix wine64 wine nsis
    "${run[@]}" qt6-base-dev-tools ninja-build perl dpkg-dev xz-utils googletest fonts-dejavu-extra
)
windows_check=("${x_session[@]}" imagemagick fonts-wine time)
# apt-get source unpacks with dpkg-source; the host's Qt names the version.
windows_source=(qt6-base-dev dpkg-dev xz-utils)
new_user=(mmdebstrap tmux xdotool git)

if [ $# -eq 0 ]; then
    echo "Usage: $0 PURPOSE...   (run, test, fuzz, coverage, wayland, package, package-check, windows, windows-source," \
        "windows-check, new-user)" >&2
    exit 2
fi
packages=()
for purpose in "$@"; do
    case "$purpose" in
        run) packages+=("${run[@]}") ;;
        test) packages+=("${test[@]}") ;;
        fuzz) packages+=("${fuzz[@]}") ;;
        coverage) packages+=("${coverage[@]}") ;;
        wayland) packages+=("${wayland[@]}") ;;
        package) packages+=("${package[@]}") ;;
        package-check) packages+=("${package_check[@]}") ;;
        windows) packages+=("${windows[@]}") ;;
        windows-source) packages+=("${windows_source[@]}") ;;
        windows-check) packages+=("${windows_check[@]}") ;;
        new-user) packages+=("${new_user[@]}") ;;
        *)
            echo "$0: no such purpose: $purpose (run, test, fuzz, coverage, wayland, package, package-check, windows," \
                "windows-source, windows-check, new-user)" >&2
            exit 2
            ;;
    esac
done

# The packages named that are not installed, one a line, each once.
not_installed() {
    local package
    for package in $(printf '%s\n' "$@" | sort -u); do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            echo "$package"
        fi
    done
}
mapfile -t missing < <(not_installed "${packages[@]}")
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing${sudo[*]:+ (with sudo)}: ${missing[*]}"
# Others may be using apt on the same machine: its lock is waited for, for 15 minutes at most. apt
# tries each download again itself. DEBIAN_FRONTEND goes on the command line, since sudo drops it from
# the environment: no package asks anything, even in a terminal.
lock_wait=900
apt_get=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$lock_wait"
    -o Acquire::Retries=3)
# An archive snapshot's Release files expire after a week or so; FRESH_ROOT_ALLOW_EXPIRED=1 takes them
# all the same (off unless set: an expired Release file from the live archive is a replayed one).
if [ "${FRESH_ROOT_ALLOW_EXPIRED:-}" = 1 ]; then
    apt_get+=(-o Acquire::Check-Valid-Until=false)
fi
log=$(mktemp "${TMPDIR:-/tmp}/tarkanis-apt.XXXXXX")
trap 'rm -f "$log"' EXIT
# apt-get update takes the lock of the package lists, which apt does not wait for: it is tried again
# while that lock is held, until the same limit.
apt_update() {
    local deadline=$((SECONDS + lock_wait))
    local status
    until bounded 900 "apt-get update" "${apt_get[@]}" update 2>&1 | tee "$log"; do
        status=$?
        grep -q "Could not get lock" "$log" && [ "$SECONDS" -lt "$deadline" ] || return "$status"
        sleep 5
    done
}
# With sudo's own terminal (use_pty), Ctrl+C reaches apt-get alone, and this script never sees it.
# apt-get ended by it is reported by sudo as 130; one that caught it says that a program it ran
# "received signal 2" (dpkg, or debconf's dpkg-preconfigure), and exits 100. dpkg itself ignores
# Ctrl+C while a program of its own runs (dpkg-deb, a package's script), says that this one's
# "subprocess was interrupted", and fails at the end, and apt-get with it.
interrupted() {
    if [ "$1" -eq 130 ] || grep -Eq "received signal 2\.?$|subprocess was interrupted$" "$log"; then
        echo "$0: interrupted" >&2
        exit 130
    fi
}
status=0
apt_update || status=$?
if [ "$status" -ne 0 ]; then
    interrupted "$status"
    # apt's last line may lack its newline.
    [ -z "$(tail -c 1 "$log")" ] || echo >&2
    # apt says "Release file for URL is expired (invalid since ...)"; that alone is worth its own words.
    if expired=$(grep -E "Release file for .* is expired" "$log"); then
        echo "$0: the archive's Release file has expired, so apt trusts none of its package lists:" >&2
        printf '%s\n' "$expired" | sed 's/^/  /' >&2
        echo "An archive snapshot's Release files expire after a while; FRESH_ROOT_ALLOW_EXPIRED=1 accepts" \
            "them (apt then runs with Acquire::Check-Valid-Until=false)." >&2
    else
        echo "$0: apt-get update failed with status $status (its output is above)" >&2
    fi
    exit 1
fi
status=0
# Its errors go to the log too, which tells an interrupt apart; its progress stays on the
# terminal. The copy ignores Ctrl+C: ended first, it would end the writes of apt and dpkg.
: >"$log"
bounded 1800 "apt-get install" "${apt_get[@]}" install -y --no-install-recommends "${missing[@]}" \
    2> >(trap '' INT; exec tee -a "$log" >&2) || status=$?
wait $! 2>/dev/null || true
if [ "$status" -ne 0 ]; then
    interrupted "$status"
    echo "$0: apt-get install failed with status $status (its output is above)" >&2
    exit 1
fi
# apt-get whose dpkg was interrupted (Ctrl+C in sudo's own terminal reaches only them) may still
# end with status 0, having installed part of the packages.
mapfile -t left < <(not_installed "${missing[@]}")
if [ ${#left[@]} -gt 0 ]; then
    interrupted "$status"
    echo "$0: apt-get install ended, but ${#left[@]} of the packages are not installed: ${left[*]}" >&2
    exit 1
fi
