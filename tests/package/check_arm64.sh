#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# CI's arm64 stage, on an amd64 Debian 12 machine: the arm64 package and the test tree cross-built in a
# root of their own, the model's tests and the window tests run there under qemu-user
# (scripts/package-arm64.sh --test); then the package's checks (tests/package/check_package.sh) with
# an install into a fresh arm64 Debian 12 root, whose programs run under qemu-user: the window and the
# about picture, and the purge.
# Usage: tests/package/check_arm64.sh   (as root)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
log=$(mktemp "${TMPDIR:-/tmp}/tarkanis-arm64.XXXXXX.log")
trap 'rm -f "$log"' EXIT
# Not through tee /dev/stderr: opening that anew truncates a log that is a file.
"$root/scripts/package-arm64.sh" --test | tee "$log"
package=$(tail -n 1 "$log")
"$root/tests/package/check_package.sh" --arch arm64 bookworm "$package"
