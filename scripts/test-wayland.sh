#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the Qt Test suites a second time as native Wayland clients (the wayland test preset), against a
# headless weston that a test fixture starts before them and stops after them. Builds build/ first
# (the developer preset) unless scripts/test.sh has built it.
# Usage: scripts/test-wayland.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
if [ $# -ne 0 ]; then
    echo "usage: $0" >&2
    exit 2
fi
"$root/scripts/install-deps.sh" test wayland
# shellcheck source=scripts/lib/jobs.sh
source "$root/scripts/lib/jobs.sh"
cd "$root"
cmake --preset developer
cmake --build --preset developer
ctest --preset wayland
