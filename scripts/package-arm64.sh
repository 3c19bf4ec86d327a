#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the arm64 Debian package of the editor on an amd64 Debian 12 machine, in dist/. The machine's
# own dpkg never gains an architecture: the build runs in a fresh Debian 12 amd64 root of its own
# (debootstrap minbase), which gets the arm64 architecture, Debian's cross compilers and the arm64 Qt
# (scripts/install-deps.sh cross-arm64), with the host's Qt tools; scripts/package.sh --arch arm64
# builds the package there as it builds the amd64 one. With --test, the test tree is cross-built in the
# same root too, and the model's tests and the window tests (offscreen) run under qemu-user.
# Usage: scripts/package-arm64.sh [--test]
# Needs root (debootstrap, mount, chroot). The root lies in TMPDIR (/var/tmp unless set) and goes again
# on every way out. The last line printed is the package's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
# shellcheck source=tests/debian/fresh_root.sh
source "$root/tests/debian/fresh_root.sh"
release=bookworm
arch=arm64

with_tests=false
case "${1:-}" in
    "") ;;
    --test) with_tests=true ;;
    *) echo "Usage: $0 [--test]" >&2 && exit 2 ;;
esac
if [ "$(id -u)" -ne 0 ]; then
    echo "$0 needs root: it runs debootstrap, mounts file systems and uses chroot." >&2
    exit 2
fi

step() {
    echo "== $* ($(date -u +%H:%M:%S))"
}

"$root/scripts/install-deps.sh" arm64

fresh_root_with_tree "$arch-build" "$release" "$root"
in_tree() {
    fresh_root_in_tree 3600 "$1" TARKANIS_CROSS_ROOT=1
}

step "scripts/package.sh --arch $arch, inside the root"
in_tree "scripts/package.sh --arch $arch" | tee "$work/package.log"
built=$target$(tail -n 1 "$work/package.log")
[ -f "$built" ] || { echo "scripts/package.sh --arch $arch made no package at ${built#"$target"}" >&2; exit 1; }

if $with_tests; then
    # The same configuration as the package's, with the tests: the X session's tests (the end-to-end
    # flows, the large font under X) and the two that configure or install a tree of this machine's
    # are left to the native runs.
    step "The $arch test tree, and the model's tests and the window tests under qemu-user"
    in_tree "source scripts/lib/jobs.sh && cmake --workflow --preset $arch"
fi

mkdir -p "$root/dist"
package="$root/dist/$(basename "$built")"
cp -f "$built" "$package"
step "The $arch package is made"
echo "$package"
