#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# The first step of the Windows build as a new user of a Debian release meets it: in a fresh root of
# that release (debootstrap minbase, whose apt sources are the one-line /etc/apt/sources.list),
# scripts/build-windows.sh --fetch-source fetches Debian's source of the host's Qt, and must leave
# /etc/apt exactly as it was: no file added, removed or changed. Then the same with the sources in
# deb822 stanzas (sources.list.d/debian.sources), as a Debian 12 installer writes them.
# Usage: tests/windows/check_source_fetch.sh [RELEASE]   (bookworm unless given; as root)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/debian/fresh_root.sh
source "$root/tests/debian/fresh_root.sh"
release=${1:-bookworm}
if [ "$(id -u)" -ne 0 ]; then
    echo "$0 needs root: it runs debootstrap, mounts file systems and uses chroot." >&2
    exit 2
fi
"$root/scripts/install-deps.sh" package-check

fresh_root_with_tree source-fetch "$release" "$root"
in_tree() {
    fresh_root_in_tree 3600 "$1" TARKANIS_WINDOWS_CACHE=/srv/cache
}
# Every file and link below /etc/apt, with its contents' hash.
apt_configuration() {
    (cd "$target/etc/apt" && find . -printf '%y %m %p -> %l\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

# What the fetch needs is installed first: the packages' own files under /etc/apt are not the fetch's.
in_tree "scripts/install-deps.sh windows-source"

# fetch_leaves_apt_alone FORMAT: the fetch, from an empty cache, with the root's sources as they are
# now, must bring a Qt source with its configure script and leave /etc/apt as it was.
fetch_leaves_apt_alone() {
    echo "== The root's apt sources, $1:"
    grep -rhv '^#' "$target/etc/apt/sources.list" "$target/etc/apt/sources.list.d" 2>/dev/null || true
    rm -rf "$target/srv/cache"
    apt_configuration >"$work/before"
    echo "== scripts/build-windows.sh --fetch-source, inside the $release root"
    in_tree "scripts/build-windows.sh --fetch-source"
    apt_configuration >"$work/after"
    if ! diff -u "$work/before" "$work/after"; then
        echo "The source fetch changed /etc/apt (above)" >&2
        exit 1
    fi
    local configure
    configure=$(find "$target/srv/cache/source" -mindepth 3 -maxdepth 3 -name configure -path '*/qt6-base-*' \
        | head -n 1)
    [ -x "$configure" ] || { echo "No Qt source with a configure script was fetched" >&2; exit 1; }
    echo "== Qt's source fetched (${configure#"$target"}) from $1 sources; /etc/apt is as it was"
}

# As debootstrap leaves them: one line in /etc/apt/sources.list.
fetch_leaves_apt_alone one-line
# As a Debian 12 installer leaves them now: deb822 stanzas, two of them, each with more than one suite
# or none but its own.
archive=$(awk '$1 == "deb" { print $2; exit }' "$target/etc/apt/sources.list")
rm "$target/etc/apt/sources.list"
cat >"$target/etc/apt/sources.list.d/debian.sources" <<SOURCES
Types: deb
URIs: $archive
Suites: $release $release-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: ${archive%/debian}/debian-security
Suites: $release-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
fetch_leaves_apt_alone deb822
