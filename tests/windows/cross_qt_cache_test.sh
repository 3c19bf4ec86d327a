#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# The cross Qt's cache keeps only the current Qt: prune_cross_qt_cache (scripts/lib/cross_qt_cache.sh)
# run over a cache that holds one entry of each kind, and each entry found kept or gone as the table
# says. The Qt of another key whose lock is held stands for a build that another run has under way.
# Usage: tests/windows/cross_qt_cache_test.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/lib/cross_qt_cache.sh
source "$here/../../scripts/lib/cross_qt_cache.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/tarkanis-cross-qt-cache.XXXXXX")
holder=''
cleanup() {
    [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cache="$work/cache"

# ENTRY (below the cache; a trailing / makes a folder) and whether it stays.
cases=(
    "qtbase-new/ kept"             # the current Qt, finished
    "qtbase-new.lock kept"         # its lock, which the running build holds
    "source/qt6-base_2/ kept"      # the source of the current version
    "source/qt6-base_1/ gone"      # an older version's source
    "qtbase-old/ gone"             # a Qt of another key, finished
    "qtbase-old.lock gone"
    "build-qtbase-old/ gone"       # a build tree and a log that a stopped run left
    "build-qtbase-old.log gone"
    "qtbase-busy/ kept"            # a Qt of another key that another run is building
    "qtbase-busy.lock kept"
    "build-qtbase-busy/ kept"
    "build-qtbase-busy.log kept"
    "apt/ gone"                    # the fetch's own apt folder, left by a stopped fetch
)
for row in "${cases[@]}"; do
    entry=${row% *}
    if [[ $entry == */ ]]; then
        mkdir -p "$cache/$entry"
    else
        mkdir -p "$(dirname "$cache/$entry")"
        : >"$cache/$entry"
    fi
done
: >"$cache/qtbase-new/.complete"
# The holder takes the lock and becomes the sleep, so that stopping it frees the lock.
{ flock 8 && exec sleep 60; } 8>"$cache/qtbase-busy.lock" &
holder=$!
# The lock is taken once flock no longer gets it.
for ((try = 0; try < 50; try++)); do
    flock -n "$cache/qtbase-busy.lock" true || break
    sleep 0.1
done
((try < 50)) || { echo "cross_qt_cache_test: the lock was never taken" >&2; exit 1; }

prune_cross_qt_cache "$cache" qtbase-new "$cache/source/qt6-base_2" >/dev/null

failed=0
for row in "${cases[@]}"; do
    entry=${row% *} expected=${row#* }
    found=gone
    [ ! -e "$cache/${entry%/}" ] || found=kept
    if [ "$found" != "$expected" ]; then
        echo "$entry: $found, expected $expected" >&2
        failed=1
    fi
done

# A Qt of the current key without its mark is one that a stopped build left: it goes.
rm "$cache/qtbase-new/.complete"
prune_cross_qt_cache "$cache" qtbase-new "$cache/source/qt6-base_2" >/dev/null
if [ -e "$cache/qtbase-new" ]; then
    echo "qtbase-new/ without .complete: kept, expected gone" >&2
    failed=1
fi
exit "$failed"
