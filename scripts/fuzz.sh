#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/ (the fuzz preset) and runs each one, as a test of that build, for a bounded time from a
# copy of its seed corpus in fuzz/corpus/.
# Usage: scripts/fuzz.sh [seconds per target, default 30]
# Exits non-zero if any target finds an input that crashes it, breaks a checked property or takes more
# than 10 s; that input is kept in build-fuzz/fuzz-artifacts/<target>/, each run's log in
# build-fuzz/fuzz-logs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
seconds=${1:-30}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [seconds per target]" >&2
    exit 2
fi
"$root/scripts/install-deps.sh" fuzz
# shellcheck source=scripts/lib/jobs.sh
source "$root/scripts/lib/jobs.sh"
cd "$root"
TARKANIS_FUZZ_SECONDS=$seconds cmake --workflow --preset fuzz
