#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything and runs the whole test suite.
# With --sanitize, the build and the run use AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$root/build"
options=(-DBUILD_TESTING=ON)
if [ "${1:-}" = "--sanitize" ]; then
    build_dir="$root/build-sanitize"
    options+=(-DTARKANIS_SANITIZE=ON -DTARKANIS_BUILD_BENCHMARKS=OFF)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    # Leaks inside Qt's own libraries, each named and explained in the file.
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
fi
"$root/scripts/install-deps.sh" test
"$root/scripts/build.sh" "$build_dir" "${options[@]}"
cd "$build_dir"
# The tests' temporary files and the runtime folder that Qt makes for itself where none is set
# (TMPDIR/runtime-USER) go into a folder of this run's own, which goes at the end.
# Open to every user, as /tmp is: the permission tests run their program as another user.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarkanis-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
chmod 1777 "$scratch"
mkdir -m 700 "$scratch/runtime"
TMPDIR="$scratch" XDG_RUNTIME_DIR="$scratch/runtime" ctest --output-on-failure --parallel "$(nproc)" --timeout 300
