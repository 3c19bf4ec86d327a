#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the README's test command as a new user of a Debian release meets it: scripts/test.sh, as root,
# on a copy of this source tree inside a fresh root of that release (debootstrap minbase, nothing else
# installed), where it installs what it needs itself. With --sanitize, scripts/test.sh --sanitize runs
# after it in the same root. The root goes again on every way out.
# Usage: tests/debian/test_in_fresh_root.sh RELEASE [--sanitize]   (RELEASE: any Debian suite that
# debootstrap can make: bookworm, trixie, forky, sid; FRESH_ROOT_ALLOW_EXPIRED=1 for a snapshot)
# Needs root (debootstrap, mount, chroot). TMPDIR names the folder for the root (/var/tmp unless set).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/debian/fresh_root.sh
source "$root/tests/debian/fresh_root.sh"

usage="Usage: $0 RELEASE [--sanitize]"
release=${1:-}
sanitize=false
case "${2:-}" in
    "") ;;
    --sanitize) sanitize=true ;;
    *) echo "$usage" >&2 && exit 2 ;;
esac
if [[ ! $release =~ ^[a-z]+$ ]] || [ $# -gt 2 ]; then
    echo "$usage" >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "$0 needs root: it runs debootstrap, mounts file systems and uses chroot." >&2
    exit 2
fi

step() {
    echo "== $* ($(date -u +%H:%M:%S))"
}

fresh_root_with_tree "$release" "$release" "$root"

commands=(scripts/test.sh)
$sanitize && commands+=("scripts/test.sh --sanitize")
for command in "${commands[@]}"; do
    step "$command, inside the $release root"
    # An hour at most, for installing what the suite needs and building it, each test within ctest's
    # own limit.
    fresh_root_in_tree 3600 "$command"
done
step "The test suite passed inside a fresh $release root"
