#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package built, checked, installed and reproduced through Debian's own tools, one step at
# a time, each a line of .ci/run:
#   source                  the source package of this commit (the orig tarball from git archive)
#   build [--nocheck] RELEASE [ARCH]  sbuild in a clean RELEASE root made by mmdebstrap, the tests
#                           run by dh_auto_test unless --nocheck; ARCH other than amd64 is a cross
#                           build (--host), which Debian builds without its tests
#   lintian                 lintian --pedantic over the source and the bookworm build
#   autopkgtest RELEASE [ARCH]  debian/tests against the bookworm build, installed into a clean
#                           RELEASE root (arm64: the arm64 build, its programs under qemu-user,
#                           without the end-to-end flows)
#   piuparts                install, upgrade from the previous commit's package, and purge
#   reprotest               the package built twice under varied builders, compared byte for byte
# Usage: tests/debian/check_debian.sh STEP [ARGUMENTS]   (as root)
# What a step makes lies in DEBIAN_OUT (dist/debian unless set): the source package at its top, each
# build in a folder RELEASE-ARCH of its own, which the later steps take. The roots are tarballs in
# FRESH_ROOT_CACHE (/var/cache/tarkanis-editor unless set; empty: no cache); DEBIAN_MIRROR names the
# archive (deb.debian.org); FRESH_ROOT_ALLOW_EXPIRED=1 lets apt take a snapshot's expired Release.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd -P)
# shellcheck source=scripts/lib/processes.sh
source "$root/scripts/lib/processes.sh"
usage="Usage: $0 source | build [--nocheck] RELEASE [ARCH] | lintian | autopkgtest RELEASE [ARCH] | piuparts | reprotest"
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
if [ "$(id -u)" -ne 0 ]; then
    echo "$0 needs root: sbuild, autopkgtest and piuparts run their roots as root's subordinate ids" >&2
    exit 2
fi
out=${DEBIAN_OUT:-$root/dist/debian}
cache=${FRESH_ROOT_CACHE-/var/cache/tarkanis-editor}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
name=tarkanis-editor
version=$(dpkg-parsechangelog --file "$root/debian/changelog" --show-field Version)
upstream=${version%-*}
start=$SECONDS
arguments=$*
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/tarkanis-debian.XXXXXX")
added_ids=false
binfmt_entry=
binfmt_mounted=false

cleanup() {
    local status=$?
    trap - EXIT INT TERM HUP
    set +e
    if [ -n "$binfmt_entry" ] && [ -e "/proc/sys/fs/binfmt_misc/$binfmt_entry" ]; then
        echo -1 >"/proc/sys/fs/binfmt_misc/$binfmt_entry"
    fi
    $binfmt_mounted && umount /proc/sys/fs/binfmt_misc
    if $added_ids; then
        remove_subordinate_ids
    fi
    rm -rf "$work"
    echo "== $0 $arguments took $((SECONDS - start)) s, $([ "$status" -eq 0 ] && echo passed || echo "failed ($status)")"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The apt options of every root: the archive tried again on a failed fetch, and a snapshot's expired
# Release files taken only when asked.
apt_options=(--aptopt='Acquire::Retries "3"')
if [ "${FRESH_ROOT_ALLOW_EXPIRED:-}" = 1 ]; then
    apt_options+=(--aptopt='Acquire::Check-Valid-Until "false"')
fi

# root_tarball RELEASE ARCH VARIANT: prints the path of a tarball of a clean root, made by mmdebstrap
# unless the cache holds today's (a foreign ARCH needs register_binfmt first). Only the newest key of
# a release, architecture and variant is kept, and a tarball appears only whole (made under another
# name, then renamed).
root_tarball() {
    local release=$1 arch=$2 variant=$3 folder=$cache extension=tar
    [ "$variant" = minbase ] && extension=tar.gz # piuparts unpacks gzip alone
    local key
    key="$release-$arch-$variant-$(date -u +%Y%m%d)"
    [ -n "$cache" ] || folder=$work
    local tarball="$folder/$key.$extension"
    if [ ! -f "$tarball" ]; then
        mkdir -p "$folder"
        local partial
        partial=$(mktemp "$folder/.partial.XXXXXX.$extension")
        if ! bounded 1200 "mmdebstrap $release $arch" mmdebstrap --quiet --variant="$variant" \
            --architectures="$arch" "${apt_options[@]}" "$release" "$partial" "$mirror" >&2; then
            rm -f "$partial"
            return 1
        fi
        mv "$partial" "$tarball"
        find "$folder" -maxdepth 1 -name "$release-$arch-$variant-*" ! -name "$key.$extension" -delete
    fi
    echo "$tarball"
}

# sbuild and autopkgtest map root to a subordinate id range in their roots. One is added while runs
# of this script need it, when root has none, and only that line is removed again, by the last of
# them to end (each run holds a file in a folder under /run, under one lock). It goes first: unshare
# --map-auto (util-linux 2.38) takes the file's first range whoever it belongs to.
id_line="root:1500000000:65536"
id_users=/run/tarkanis-editor-subordinate-ids
with_id_lock() {
    mkdir -p "$id_users"
    flock --timeout 60 "$id_users" "$@" || { echo "$0: $id_users stayed locked for 60 s" >&2; return 1; }
}
add_subordinate_ids() {
    # shellcheck disable=SC2016 # expanded by the inner shell
    with_id_lock bash -c '
        set -e
        line=$1 users=$2
        touch "$users/$3"
        grep -q "^root:" /etc/subuid 2>/dev/null && grep -q "^root:" /etc/subgid 2>/dev/null && exit
        touch "$users/added"
        for file in /etc/subuid /etc/subgid; do
            { echo "$line" && cat "$file" 2>/dev/null; } >"$file.tarkanis"
            cat "$file.tarkanis" >"$file" && rm "$file.tarkanis"
        done' - "$id_line" "$id_users" "run-$$"
    added_ids=true
}
remove_subordinate_ids() {
    # shellcheck disable=SC2016 # expanded by the inner shell
    with_id_lock bash -c '
        line=$1 users=$2
        rm -f "$users/$3"
        compgen -G "$users/run-*" >/dev/null && exit
        [ -e "$users/added" ] || exit 0
        for file in /etc/subuid /etc/subgid; do
            grep -vx "$line" "$file" >"$file.tarkanis"
            cat "$file.tarkanis" >"$file" && rm "$file.tarkanis"
        done
        rm -f "$users/added"' - "$id_line" "$id_users" "run-$$"
}

# The run's own binfmt_misc entry for ARCH's programs, handed to qemu-user (opened now, F, so that
# it serves inside the roots too), removed at the end. Another run's entry is never used or touched.
declare -A qemu_names=([arm64]=aarch64 [armhf]=arm)
register_binfmt() {
    local arch=$1 qemu=${qemu_names[$1]}
    [ -z "$binfmt_entry" ] || return 0
    if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
        mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
        binfmt_mounted=true
    fi
    binfmt_entry="tarkanis-$qemu-$$"
    # The magic and mask of Debian's own entry for the architecture.
    local magic mask
    magic=$(sed -n 's/^magic //p' "/usr/share/binfmts/qemu-$qemu")
    mask=$(sed -n 's/^mask //p' "/usr/share/binfmts/qemu-$qemu")
    echo ":$binfmt_entry:M::$magic:$mask:/usr/libexec/qemu-binfmt/$qemu-binfmt-P:POCF" \
        >/proc/sys/fs/binfmt_misc/register
    echo "Registered /proc/sys/fs/binfmt_misc/$binfmt_entry for $arch programs"
}

dsc="$out/${name}_$version.dsc"
need() {
    [ -e "$1" ] || { echo "$0: $1 is missing; run $0 $2 first" >&2; exit 1; }
}

step=$1
shift
case "$step" in
    source)
        # The orig tarball holds the commit without debian/, as an upstream release would.
        rm -f "$out"/*.dsc "$out"/*.tar.*
        git -C "$root" archive --prefix="$name-$upstream/" HEAD -- . ':!debian' \
            | xz -9 >"$out/${name}_$upstream.orig.tar.xz"
        git -C "$root" archive --prefix="$name-$upstream/" HEAD debian | tar -x -C "$work"
        tar -x -C "$work" -f "$out/${name}_$upstream.orig.tar.xz"
        (cd "$out" && dpkg-source --build "$work/$name-$upstream")
        ls -l "$out"/*.dsc "$out"/*.tar.*
        ;;
    build)
        nocheck=false
        [ "${1:-}" = --nocheck ] && nocheck=true && shift
        if [ $# -lt 1 ] || [ $# -gt 2 ]; then echo "$usage" >&2; exit 2; fi
        release=$1 arch=${2:-amd64}
        need "$dsc" source
        add_subordinate_ids
        tarball=$(root_tarball "$release" amd64 buildd)
        options=(--chroot-mode=unshare --chroot="$tarball" --dist="$release" --no-run-lintian
            --no-run-piuparts --no-run-autopkgtest --nolog --jobs="$(nproc)")
        # Debian 12 has the SVG image plugin only in the alternative's second package; its
        # backports builders, like this, take the alternative that can be installed.
        [ "$release" = bookworm ] && options+=(--resolve-alternatives)
        [ "$arch" = amd64 ] || options+=(--host="$arch")
        if $nocheck; then
            # Named profiles replace sbuild's own, which for a cross build are cross and nocheck.
            if [ "$arch" = amd64 ]; then options+=(--profiles=nocheck); else options+=("--profiles=cross,nocheck"); fi
            export DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}"
        fi
        target="$out/$release-$arch"
        rm -rf "$target" && mkdir -p "$target"
        (cd "$target" && bounded 3000 "sbuild of $release $arch" sbuild "${options[@]}" "$dsc" \
            >"$target/build.log" 2>&1) || { tail -n 60 "$target/build.log"; exit 1; }
        grep -E "tests passed|^Status:|^Build-Time:" "$target/build.log" || true
        ls -l "$target"/*.deb
        ;;
    lintian)
        need "$out/bookworm-amd64" "build bookworm"
        # Its temporary files go into the work folder, which goes at the end.
        TMPDIR=$work bounded 900 lintian lintian --pedantic --display-info --info --tag-display-limit=0 \
            --fail-on error,warning,info,pedantic "$dsc" "$out/bookworm-amd64/${name}_${version}_amd64.deb"
        echo "lintian --pedantic: no tag but those overridden in debian/ with their reasons"
        ;;
    autopkgtest)
        if [ $# -lt 1 ] || [ $# -gt 2 ]; then echo "$usage" >&2; exit 2; fi
        release=$1 arch=${2:-amd64}
        built=$out/bookworm-$arch
        need "$built" "build bookworm $arch"
        add_subordinate_ids
        tests=()
        if [ "$arch" != amd64 ]; then
            # Before the root is made: mmdebstrap runs the root's programs.
            register_binfmt "$arch"
            # The end-to-end flows compile what they know of the window first, which under qemu-user
            # takes longer than the flows they drive on amd64 are worth again.
            tests=(--test-name installed-program --test-name installed-files)
        fi
        tarball=$(root_tarball "$release" "$arch" buildd)
        # The tests' output and artifacts stay in DEBIAN_OUT, and a failed test's output is shown.
        results=$out/autopkgtest-$release-$arch
        rm -rf "$results"
        if ! bounded 2400 "autopkgtest on $release $arch" autopkgtest "${tests[@]}" --apt-upgrade \
            --output-dir "$results" "$built/${name}_${version}_$arch.deb" "$dsc" \
            -- unshare --release "$release" --arch "$arch" --tarball "$tarball" --prefix "$work/root-"; then
            for output in "$results"/*-stdout "$results"/*-stderr; do
                [ -f "$output" ] && echo "== $output" && tail -n 80 "$output"
            done
            exit 1
        fi
        ;;
    piuparts)
        built=$out/bookworm-amd64
        need "$built" "build bookworm"
        # The previous package: the first parent commit's, built without its tests, its version
        # marked as the older one, served from a local archive that piuparts upgrades from.
        previous=$(git -C "$root" rev-parse HEAD^)
        mkdir "$work/previous" "$work/archive"
        git -C "$root" archive --prefix=previous/ "$previous" | tar -x -C "$work"
        if [ -d "$work/previous/debian" ]; then
            sed -i "1s/($version)/($version~previous)/" "$work/previous/debian/changelog"
            (cd "$work/previous" && DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck \
                bounded 1800 "the previous package's build" dpkg-buildpackage -b -us -uc >"$work/previous.log" 2>&1) \
                || { tail -n 60 "$work/previous.log"; exit 1; }
        else
            # A commit from before debian/: the package that its own script made with CPack.
            (cd "$work/previous" && bounded 1800 "the previous package's build" scripts/package.sh \
                >"$work/previous.log" 2>&1) || { tail -n 60 "$work/previous.log"; exit 1; }
            mv "$work/previous/dist/"*.deb "$work/"
        fi
        mv "$work"/*.deb "$work/archive/" 2>/dev/null || true
        ls "$work/archive"
        (cd "$work/archive" && dpkg-scanpackages . >Packages)
        tarball=$(root_tarball bookworm amd64 minbase)
        bounded 1800 piuparts piuparts --basetgz="$tarball" --distribution=bookworm --mirror="$mirror main" \
            --bindmount="$work/archive" --extra-repo="deb [trusted=yes] file://$work/archive ./" \
            --tmpdir="$work" "$built/${name}_${version}_amd64.deb" 2>&1 | tee "$work/piuparts.log"
        # piuparts tests the upgrade only when apt knows an older version; it must have done so.
        grep -F "Unpacking $name ($version) over (" "$work/piuparts.log" \
            || { echo "piuparts did not upgrade $name from the previous package" >&2; exit 1; }
        ;;
    reprotest)
        need "$dsc" source
        # Two builds on this machine, the second under another clock, build path, locale, time zone,
        # umask, CPU count, file order, user and group and host name: the same bytes.
        mkdir "$work/source"
        (cd "$work/source" && dpkg-source --extract "$dsc" tree >/dev/null)
        (cd "$work/source/tree" && DEB_BUILD_OPTIONS=nocheck bounded 2400 reprotest reprotest \
            --vary=-user_group,-domain_host,-kernel --store-dir="$work/reprotest" \
            --min-cpus="$(nproc)" . -- null)
        ;;
    *)
        echo "$usage" >&2
        exit 2
        ;;
esac
