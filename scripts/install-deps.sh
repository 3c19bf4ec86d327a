#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that one job needs, if any are missing. Each script names its own job,
# so that nobody gets the tools of another:
#   run      building and running the editor
#   test     run, and building and running the whole test suite, the benchmarks and the screenshots
#   fuzz     building and running the fuzz targets with clang
#   wayland  the window tests as native Wayland clients (with test, which builds them)
#   package  run, and making the Debian package
#   package-check  checking the package: its linters, a fresh root to install it in, an X server
#   windows  cross-building the editor for Windows, its tests under wine and its Windows packages; also
#            adds a deb-src entry for the machine's own archive, for Qt's source
#   windows-check  the Windows program's checks in an X server under wine (with windows)
# Usage: scripts/install-deps.sh PURPOSE...
set -euo pipefail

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
wayland=(weston qt6-wayland)
package=("${run[@]}" dpkg-dev file)
package_check=("${x_session[@]}" lintian debootstrap desktop-file-utils appstream)
# The host's Qt builds the tools that run during the build and serves as the cross Qt's host tools;
# GoogleTest comes as source, to be built for Windows.
windows=(
    g++-mingw-w64-x86-64-posix wine64 wine nsis
    "${run[@]}" qt6-base-dev-tools ninja-build perl dpkg-dev xz-utils googletest fonts-dejavu-extra
)
windows_check=("${x_session[@]}" imagemagick unzip fonts-wine time)

if [ $# -eq 0 ]; then
    echo "Usage: $0 PURPOSE...   (run, test, fuzz, wayland, package, package-check, windows, windows-check)" >&2
    exit 2
fi
packages=()
source_entries=false
for purpose in "$@"; do
    case "$purpose" in
        run) packages+=("${run[@]}") ;;
        test) packages+=("${test[@]}") ;;
        fuzz) packages+=("${fuzz[@]}") ;;
        wayland) packages+=("${wayland[@]}") ;;
        package) packages+=("${package[@]}") ;;
        package-check) packages+=("${package_check[@]}") ;;
        windows)
            packages+=("${windows[@]}")
            source_entries=true
            ;;
        windows-check) packages+=("${windows_check[@]}") ;;
        *)
            echo "$0: no such purpose: $purpose (run, test, fuzz, wayland, package, package-check, windows," \
                "windows-check)" >&2
            exit 2
            ;;
    esac
done

missing=()
for package in $(printf '%s\n' "${packages[@]}" | sort -u); do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi

# apt-get source needs a deb-src entry. One is written in a file of its own, from the machine's own
# entries: the same archives, suites, components and keys, for sources only.
deb_src=/etc/apt/sources.list.d/tarkanis-editor-deb-src.sources
new_sources=false
if $source_entries && [ ! -f "$deb_src" ] \
    && ! grep -qs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources; then
    entries=$(awk '
        BEGIN { RS = ""; ORS = "\n\n" }
        {
            binary = 0; enabled = 1; text = ""
            n = split($0, lines, "\n")
            for (i = 1; i <= n; i++) {
                if (lines[i] ~ /^#/) continue
                if (lines[i] ~ /^Types:/) { if (lines[i] ~ /[: ]deb( |$)/) binary = 1; lines[i] = "Types: deb-src" }
                if (lines[i] ~ /^Enabled: *no/) enabled = 0
                text = text lines[i] "\n"
            }
            if (binary && enabled) printf "%s\n", text
        }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
    if [ -z "$entries" ]; then
        echo "$0: no entries in /etc/apt/sources.list.d/*.sources to derive a deb-src entry from" >&2
        exit 1
    fi
    echo "Adding $deb_src for Debian's source packages"
    {
        echo "# The sources of the archives above, for scripts/build-windows.sh (apt-get source qt6-base)."
        printf '%s' "$entries"
    } | "${sudo[@]}" tee "$deb_src" >/dev/null
    new_sources=true
fi

[ ${#missing[@]} -eq 0 ] && ! $new_sources && exit 0

[ ${#missing[@]} -gt 0 ] && echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Others may be using apt on the same machine: its lock is waited for, for 15 minutes at most.
lock_wait=900
apt_get=("${sudo[@]}" apt-get -o DPkg::Lock::Timeout="$lock_wait")
# apt-get update takes the lock of the package lists, which apt does not wait for: it is tried again
# while that lock is held, until the same limit.
deadline=$((SECONDS + lock_wait))
log=$(mktemp)
trap 'rm -f "$log"' EXIT
until "${apt_get[@]}" update 2>&1 | tee "$log"; do
    if ! grep -q "Could not get lock" "$log" || [ "$SECONDS" -ge "$deadline" ]; then
        echo "$0: apt-get update failed" >&2
        exit 1
    fi
    sleep 5
done
[ ${#missing[@]} -eq 0 ] || "${apt_get[@]}" install -y --no-install-recommends "${missing[@]}"
