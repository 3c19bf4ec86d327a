#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything with gcov's counts in build-coverage, runs the whole test suite, and prints which
# share of the lines and branches of model/ and ui/ the tests run. The report, line by line, is written
# to build-coverage/coverage/index.html; the lines that no test runs are listed in
# build-coverage/coverage/uncovered.txt. Exception and unreachable branches are left out of the count.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
build_dir="$root/build-coverage"
"$root/scripts/install-deps.sh" coverage
# shellcheck source=scripts/lib/jobs.sh
source "$root/scripts/lib/jobs.sh"
cd "$root"
cmake --preset coverage
cmake --build --preset coverage
# Counts from an earlier run would add to this one's.
find "$build_dir" -name '*.gcda' -delete
# The permission tests' child processes run as another user, who cannot write the build tree: they
# write their counts below this folder instead, open to every user as /tmp is, and they are merged in.
child_counts=$(mktemp -d "${TMPDIR:-/tmp}/tarkanis-child-coverage.XXXXXX")
trap 'rm -rf "$child_counts"' EXIT
chmod 1777 "$child_counts"
TARKANIS_CHILD_COVERAGE="$child_counts" ctest --preset coverage
# Each child's counts mirror the build tree's paths below the folder (GCOV_PREFIX).
if [[ -d "$child_counts$build_dir" ]]; then
    gcov-tool merge -o "$child_counts/merged" "$build_dir" "$child_counts$build_dir"
    cp -R "$child_counts/merged/." "$build_dir/"
fi
report="$build_dir/coverage"
mkdir -p "$report"
options=(--root "$root" --object-directory "$build_dir" --filter 'model/' --filter 'ui/'
    --exclude-throw-branches --exclude-unreachable-branches)
gcovr "${options[@]}" --html-details "$report/index.html" --txt "$report/uncovered.txt" \
    --print-summary
