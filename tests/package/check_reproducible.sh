#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the Debian package is reproducible: two builders who share nothing but the commit get
# the same bytes. The commit is cloned twice, to paths of different lengths, and scripts/package.sh
# runs in each clone, one after the other, started from different folders, under different umasks,
# time zones and locales, and with no SOURCE_DATE_EPOCH from outside. The two packages must be equal;
# when they are not, the members of both and the files that differ are listed.
# Usage: tests/package/check_reproducible.sh [COMMIT]   (default HEAD; uncommitted changes take no part)
# TMPDIR names the folder for the clones (/tmp unless set).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd -P)
commit=$(git -C "$root" rev-parse --verify "${1:-HEAD}^{commit}")

work=$(mktemp -d "${TMPDIR:-/tmp}/tarkanis-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$root/scripts/install-deps.sh" package

# build NAME CLONE_PATH START_FOLDER UMASK TZ LC_ALL: clones the commit to CLONE_PATH and makes the
# package there; leaves its path in $work/NAME.path and the output in $work/NAME.log.
build() {
    local name=$1 clone=$2 start=$3 mask=$4 zone=$5 locale=$6
    git clone --quiet --no-checkout "$root" "$clone"
    git -C "$clone" checkout --quiet --detach "$commit"
    mkdir -p "$start"
    echo "== Package $name: $clone, started in $start, umask $mask, TZ=$zone, LC_ALL=$locale"
    if ! (cd "$start" && umask "$mask" \
        && env -u SOURCE_DATE_EPOCH TZ="$zone" LC_ALL="$locale" "$clone/scripts/package.sh") \
        >"$work/$name.log" 2>&1; then
        echo "scripts/package.sh failed in $clone; the end of its output:" >&2
        tail -n 40 "$work/$name.log" >&2
        exit 1
    fi
    tail -n 1 "$work/$name.log" >"$work/$name.path"
}

build first "$work/a/tarkanis" / 0002 UTC C.UTF-8
# Some seconds apart at least, whatever the first build took.
sleep 2
build second "$work/second-builder/checkouts/tarkanis-editor" "$work/elsewhere" 0027 \
    Pacific/Chatham C

first=$(cat "$work/first.path")
second=$(cat "$work/second.path")
if cmp -s "$first" "$second"; then
    echo "Both builds of ${commit:0:12} made the same $(basename "$first"), byte for byte" \
        "($(stat -c %s "$first") bytes, SHA-256 $(sha256sum "$first" | cut -c1-16)...)"
    exit 0
fi

# Hints at where the difference is, with the tools a package build has anyway.
echo "The two packages differ: $(cmp "$first" "$second" 2>&1 || true)" >&2
for name in first second; do
    package=$(cat "$work/$name.path")
    mkdir -p "$work/$name.parts" "$work/$name.data" "$work/$name.control"
    echo "-- ar members of the $name package:" >&2
    ar tv "$package" >&2
    (cd "$work/$name.parts" && ar x "$package")
    tar -xf "$work/$name.parts"/data.tar.* -C "$work/$name.data"
    tar -xf "$work/$name.parts"/control.tar.* -C "$work/$name.control"
    tar -tvf "$work/$name.parts"/data.tar.* >"$work/$name.data.list"
    tar -tvf "$work/$name.parts"/control.tar.* >"$work/$name.control.list"
done
for part in control data; do
    if ! diff -u "$work/first.$part.list" "$work/second.$part.list" >"$work/$part.list.diff"; then
        echo "-- the $part archives list different entries (names, modes, owners, sizes, times):" >&2
        cat "$work/$part.list.diff" >&2
    fi
    # diff -rq names each file whose bytes differ, and one that only one side has.
    diff -rq "$work/first.$part" "$work/second.$part" >&2 || true
done
while IFS= read -r -d '' file; do
    relative=${file#"$work/first.data/"}
    other="$work/second.data/$relative"
    if [ -f "$other" ] && ! cmp -s "$file" "$other" && [ "$(head -c 4 "$file")" = $'\x7fELF' ]; then
        echo "-- build ids of /$relative: $(readelf -n "$file" | awk '/Build ID/ { print $3 }')" \
            "and $(readelf -n "$other" | awk '/Build ID/ { print $3 }')" >&2
    fi
done < <(find "$work/first.data" -type f -print0)
exit 1
