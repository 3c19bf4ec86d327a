#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/ and runs each one for a bounded time from a copy of its seed corpus in fuzz/corpus/.
# Usage: scripts/fuzz.sh [seconds per target, default 30]
# Exits non-zero if any target finds an input that crashes it, breaks a checked property or takes more
# than 10 s; that input is kept in build-fuzz/fuzz-artifacts/<target>/, each run's log in
# build-fuzz/fuzz-logs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [seconds per target]" >&2
    exit 2
fi
build_dir="$root/build-fuzz"
"$root/scripts/install-deps.sh" fuzz

# Only the model and the fuzz targets: the tests, the window and the benchmarks are left out.
CC=clang CXX=clang++ "$root/scripts/build.sh" "$build_dir" -DTARKANIS_BUILD_FUZZERS=ON -DTARKANIS_SANITIZE=ON \
    -DTARKANIS_BUILD_UI=OFF -DBUILD_TESTING=OFF -DTARKANIS_BUILD_BENCHMARKS=OFF
mapfile -t targets <"$build_dir/fuzz/targets.txt"

# Inputs that libFuzzer adds to the corpus stay in a scratch copy, never in the repository. The scratch
# directory is in memory where possible: the file target syncs its file to storage on every write.
scratch_parent=/dev/shm
[ -d "$scratch_parent" ] && [ -w "$scratch_parent" ] || scratch_parent=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_parent/tarkanis-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
for target in "${targets[@]}"; do
    corpus="$scratch/corpus-$target"
    artifacts="$build_dir/fuzz-artifacts/$target"
    log="$build_dir/fuzz-logs/$target.log"
    cp -r "$root/fuzz/corpus/$target" "$corpus"
    mkdir -p "$artifacts" "$(dirname "$log")" "$scratch/tmp-$target"
    echo "== $target: ${seconds} s from $(find "$corpus" -type f | wc -l) seed files"
    status=0
    TMPDIR="$scratch/tmp-$target" "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?
    # The last progress line carries the totals: runs, coverage (cov, ft), corpus size and exec/s.
    grep -E '^#[0-9]+' "$log" | tail -n 1 || true
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$log" || true
    if [ "$status" -ne 0 ]; then
        echo "-- $target FAILED (exit status $status); the end of $log:"
        tail -n 60 "$log"
        echo "-- the failing input is in $artifacts/"
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "Fuzzing found failures in: ${failed[*]}"
    exit 1
fi
echo "Fuzzing found no failure in: ${targets[*]}"
