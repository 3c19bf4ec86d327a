#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a Release tree the way a distribution does (no tests, no benchmarks, Debian's compiler and
# linker flags, installed under /usr) and makes the Debian package of the editor in dist/.
# Usage: scripts/package.sh
# The last line printed is the package's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$root/build-package"
dist_dir="$root/dist"

"$root/scripts/install-deps.sh" package

# Debian's hardening flags (stack protector, fortified functions, read-only relocations bound at
# start-up), as a package build gets them. CMake reads CXXFLAGS and LDFLAGS, not CPPFLAGS.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS

# A fresh tree each time: flags are read only when a tree is first configured.
rm -rf "$build_dir"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF -DTARKANIS_WERROR=OFF
cmake --build "$build_dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
(cd "$build_dir" && cpack -B "$build_dir/cpack")

packages=("$build_dir"/cpack/*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
    echo "cpack made ${#packages[@]} packages, not one: ${packages[*]}" >&2
    exit 1
fi
mkdir -p "$dist_dir"
package="$dist_dir/$(basename "${packages[0]}")"
mv -f "${packages[0]}" "$package"
echo "$package"
