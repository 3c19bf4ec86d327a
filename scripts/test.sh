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
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
