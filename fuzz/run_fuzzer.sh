#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# One fuzz target's bounded run, as a test of the fuzz build: TARKANIS_FUZZ_SECONDS (30 unless set)
# from a scratch copy of its seed corpus. Fails if the target finds an input that crashes it, breaks a
# checked property or takes more than 10 s; that input is kept in ARTIFACTS, the run's log in LOG.
# Usage: fuzz/run_fuzzer.sh TARGET CORPUS ARTIFACTS LOG
set -euo pipefail
if [ $# -ne 4 ]; then
    echo "usage: $0 TARGET CORPUS ARTIFACTS LOG" >&2
    exit 2
fi
target=$1 seeds=$2 artifacts=$3 log=$4
seconds=${TARKANIS_FUZZ_SECONDS:-30}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "TARKANIS_FUZZ_SECONDS is not a whole number of seconds: $seconds" >&2
    exit 2
fi

# Inputs that libFuzzer adds to the corpus stay in a scratch copy, never in the repository. The scratch
# directory is in memory where possible: the file target syncs its file to storage on every write.
scratch_parent=/dev/shm
[ -d "$scratch_parent" ] && [ -w "$scratch_parent" ] || scratch_parent=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_parent/tarkanis-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -r "$seeds" "$scratch/corpus"
mkdir -p "$artifacts" "$(dirname "$log")" "$scratch/tmp"
echo "== $(basename "$target"): $seconds s from $(find "$scratch/corpus" -type f | wc -l) seed files"
status=0
TMPDIR="$scratch/tmp" "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$scratch/corpus" >"$log" 2>&1 || status=$?
# The last progress line carries the totals: runs, coverage (cov, ft), corpus size and exec/s.
grep -E '^#[0-9]+' "$log" | tail -n 1 || true
grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$log" || true
if [ "$status" -ne 0 ]; then
    echo "-- FAILED (exit status $status); the end of $log:"
    tail -n 60 "$log"
    echo "-- the failing input is in $artifacts/"
fi
exit "$status"
