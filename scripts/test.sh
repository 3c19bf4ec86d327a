#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything and runs the whole test suite (the developer preset).
# With --sanitize, the build and the run use AddressSanitizer and UndefinedBehaviorSanitizer (the
# sanitizer preset).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
preset=developer
case ${1:-} in
    "") ;;
    --sanitize) preset=sanitizer ;;
    *) echo "usage: $0 [--sanitize]" >&2 && exit 2 ;;
esac
"$root/scripts/install-deps.sh" test
# shellcheck source=scripts/lib/jobs.sh
source "$root/scripts/lib/jobs.sh"
cd "$root"
# The tests' temporary files and the runtime folder that Qt makes for itself where none is set
# (TMPDIR/runtime-USER) go into a folder of this run's own, which goes at the end.
# Open to every user, as /tmp is: the permission tests run their program as another user.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarkanis-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
chmod 1777 "$scratch"
mkdir -m 700 "$scratch/runtime"
TMPDIR="$scratch" XDG_RUNTIME_DIR="$scratch/runtime" cmake --workflow --preset "$preset"
