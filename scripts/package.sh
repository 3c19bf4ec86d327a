#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a Release tree the way a distribution does (the package preset: the program alone, Debian's
# compiler and linker flags, no warning as an error, installed under /usr) and makes the Debian package
# of the editor in dist/. The same commit makes the same package, byte for byte, whoever builds it, from whichever
# folder, under whichever umask, time zone and locale, at whatever time
# (tests/package/check_reproducible.sh shows it).
# Usage: scripts/package.sh [--arch arm64]
#   --arch arm64  cross-builds the package for arm64 with cmake/aarch64-linux-gnu.cmake; only where
#                 dpkg has the arm64 architecture, which scripts/package-arm64.sh gives a root of its own
# The last line printed is the package's path. SOURCE_DATE_EPOCH, when set, dates the package's files;
# otherwise the newest entry of packaging/changelog does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
build_dir="$root/build-package"
dist_dir="$root/dist"
arch=
case "${1:-}" in
    "") ;;
    --arch) [ "${2:-}" = arm64 ] && arch=arm64 && build_dir="$root/build-package-$arch" ;;
esac
if [ $# -ne 0 ] && [ -z "$arch" ]; then
    echo "Usage: $0 [--arch arm64]" >&2
    exit 2
fi

if [ -n "$arch" ]; then
    "$root/scripts/install-deps.sh" package "cross-$arch"
else
    "$root/scripts/install-deps.sh" package
fi

# Everything runs from the tree's root: dpkg-buildflags maps the folder it is started in out of the
# compiled file names (-ffile-prefix-map), so the program, and its build id, name no path of the
# checkout's or the caller's. (The root is the physical path, as dpkg-buildflags sees it.)
cd "$root"
# CPack gives the package's members and the folders it makes the umask's modes.
umask 022
# The times in the package and those that rcc compiles into the program, instead of the build's.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog --file packaging/changelog --show-field Timestamp)
fi
export SOURCE_DATE_EPOCH
# Nothing of the builder's time zone or language reaches a tool's output.
export TZ=UTC LC_ALL=C.UTF-8
unset LANGUAGE

# A cross build runs an icon renderer built for this machine, with this machine's own flags; the
# flags below, the compiler and dpkg-shlibdeps are then the target's.
# shellcheck source=scripts/lib/jobs.sh
source "$root/scripts/lib/jobs.sh"
if [ -n "$arch" ]; then
    rm -rf "$build_dir-host"
    cmake --workflow --preset "package-$arch-host"
    eval "$(dpkg-architecture --host-arch "$arch" --print-set 2>/dev/null)"
fi

# Debian's hardening flags (stack protector, fortified functions, read-only relocations bound at
# start-up), as a package build gets them. CMake reads CXXFLAGS and LDFLAGS, not CPPFLAGS.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS

# A fresh tree each time: flags are read only when a tree is first configured.
rm -rf "$build_dir"
cmake --workflow --preset "package${arch:+-$arch}"

packages=("$build_dir"/cpack/*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
    echo "cpack made ${#packages[@]} packages, not one: ${packages[*]}" >&2
    exit 1
fi
mkdir -p "$dist_dir"
package="$dist_dir/$(basename "${packages[0]}")"
mv -f "${packages[0]}" "$package"
echo "$package"
