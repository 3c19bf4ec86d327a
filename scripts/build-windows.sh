#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the editor and its tests for 64-bit Windows on Debian: installs MinGW-w64 and wine,
# builds Qt's base module for Windows, static, from Debian's own source package once, and keeps it in a
# cache outside the tree, then builds the editor with cmake/mingw-w64-x86_64.cmake (the windows preset):
# each program one file, with Qt and MinGW's runtime inside it.
#
# Usage: scripts/build-windows.sh [BUILD_DIR]
#        scripts/build-windows.sh --fetch-source
#   BUILD_DIR defaults to build-windows; BUILD_DIR/host holds the tools that run during the build,
#   BUILD_DIR/windows the Windows program and its tests. --fetch-source only fetches Qt's source into
#   the cache (installing only what that needs) and stops.
# Environment:
#   TARKANIS_WINDOWS_CACHE  where the cross Qt is kept
#                           (default: ${XDG_CACHE_HOME:-$HOME/.cache}/tarkanis-editor)
#   TARKANIS_WINDOWS_TESTS  OFF builds the program only (default ON)
#   TARKANIS_WINDOWS_PRESET the configure preset of the cross build (default windows)
# The last line printed is the cross build's folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fetch_only=false
if [ "${1:-}" = --fetch-source ]; then
    fetch_only=true
    shift
fi
if [ $# -gt 1 ]; then
    echo "usage: $0 [BUILD_DIR] | --fetch-source" >&2
    exit 2
fi
build_dir=${1:-$root/build-windows}
build_dir=$(mkdir -p "$build_dir" && cd "$build_dir" && pwd)
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
# The cache belongs to whoever builds, as any user's build cache does: a developer's own builds never
# need root to reuse it, and two users never share (or fight over) one set of files. It lives outside
# the tree because `git clean` and a fresh clone should not cost a Qt build.
cache=${TARKANIS_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarkanis-editor}

# shellcheck source=scripts/lib/jobs.sh
source "$root/scripts/lib/jobs.sh"
# shellcheck source=scripts/lib/processes.sh
source "$root/scripts/lib/processes.sh"
# shellcheck source=scripts/lib/cross_qt_cache.sh
source "$root/scripts/lib/cross_qt_cache.sh"

if $fetch_only; then
    "$root/scripts/install-deps.sh" windows-source
else
    "$root/scripts/install-deps.sh" windows
fi

# Debian's source of the Qt the host runs: the cross Qt must be the very version whose host tools
# (moc, rcc, uic) it is built and used with.
qt_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)

# deb-src entries for the archives this machine's apt sources name, whichever way they are written: the
# one-line lists (sources.list, sources.list.d/*.list) and the deb822 files (sources.list.d/*.sources),
# each entry for binary packages turned into one for sources. Written into FOLDER as sources.list and
# deb-src.sources.
derive_source_entries() {
    local folder=$1
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
        | sed -n -e 's/#.*//' -e 's/^[[:space:]]*deb[[:space:]]/deb-src /p' >"$folder/sources.list"
    # A stanza whose types include deb (and that is not switched off) as one of type deb-src alone.
    local stanzas=(/etc/apt/sources.list.d/*.sources)
    [ -e "${stanzas[0]}" ] || stanzas=()
    awk '
        BEGIN { RS = ""; ORS = "\n\n" }
        {
            binary = 0; enabled = 1; text = ""
            n = split($0, lines, "\n")
            for (i = 1; i <= n; i++) {
                if (lines[i] ~ /^#/) continue
                if (lines[i] ~ /^Types:/) { if (lines[i] ~ /[: ]deb( |$)/) binary = 1; lines[i] = "Types: deb-src" }
                if (lines[i] ~ /^Enabled: *no/) enabled = 0
                text = text lines[i] "\n"
            }
            if (binary && enabled) printf "%s\n", text
        }' "${stanzas[@]}" /dev/null >"$folder/sources.list.d/deb-src.sources"
    if [ ! -s "$folder/sources.list" ] && [ ! -s "$folder/sources.list.d/deb-src.sources" ]; then
        echo "No deb entry in /etc/apt/sources.list or /etc/apt/sources.list.d/ to take the source from" >&2
        return 1
    fi
}

# fetch_qt_source FOLDER: apt-get source qt6-base=VERSION into FOLDER, without a change to this
# machine's apt configuration: apt runs with a source list, lists and cache of its own in the cache
# folder, so that /etc/apt and /var/lib/apt stay as they were.
fetch_qt_source() {
    local folder=$1 apt_dir="$cache/apt" versions
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    derive_source_entries "$apt_dir" || return 1
    local options=(-o Dir::Etc::SourceList="$apt_dir/sources.list"
        -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" -o Dir::State::Lists="$apt_dir/lists"
        -o Dir::Cache="$apt_dir/cache" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
        -o Acquire::Retries=3)
    bounded 600 "apt-get update of the source lists" apt-get "${options[@]}" update || {
        echo "apt-get update of the source lists failed" >&2
        return 1
    }
    versions=$(apt-cache "${options[@]}" showsrc qt6-base 2>/dev/null | awk '/^Version:/ { print $2 }' \
        | sort -u | paste -sd ' ')
    if ! grep -qxF -- "$qt_version" <<<"${versions// /$'\n'}"; then
        echo "The archive has the source of qt6-base ${versions:-in no version}, but not $qt_version, the" \
            "version of this machine's Qt, whose tools the cross Qt is built with. Upgrade this" \
            "machine's Qt first (apt-get update && apt-get install --only-upgrade qt6-base-dev), then" \
            "run this again." >&2
        return 1
    fi
    (cd "$folder" && bounded 900 "apt-get source" apt-get "${options[@]}" source --only-source \
        "qt6-base=$qt_version") || {
        echo "apt-get source qt6-base=$qt_version failed" >&2
        return 1
    }
    rm -rf "$apt_dir"
}


source_dir="$cache/source/qt6-base_$qt_version"
# The source, once: kept beside the cross Qts, so that a new configure line does not fetch it again.
ensure_qt_source() {
    if [ ! -f "$source_dir/.complete" ]; then
        rm -rf "$source_dir"
        mkdir -p "$source_dir"
        echo "Fetching Debian's source of qt6-base $qt_version into $source_dir"
        fetch_qt_source "$source_dir" || exit 1
        touch "$source_dir/.complete"
    fi
    echo "The source of qt6-base $qt_version takes $(du -sh "$source_dir" | cut -f1) in $source_dir"
}

# qt_step LOG SECONDS WHAT COMMAND...: one step of the cross Qt's build, its output in the build log, with
# a line a minute that says how far it is (the build's own counter, "[done/all]"), and a time limit.
qt_step() {
    local log=$1 limit=$2 what=$3 started=$SECONDS pid status=0 tick
    shift 3
    timeout --kill-after=30 "$limit" "$@" >>"$log" 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        for ((tick = 0; tick < 60; tick++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 1
        done
        if kill -0 "$pid" 2>/dev/null; then
            echo "  cross Qt, $what: $((SECONDS - started)) s$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" \
                | tail -n 1 | sed 's/^/, step /')"
        fi
    done
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] && return 0
    tail -n 40 "$log" >&2
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        echo "The cross Qt's $what timed out after $limit s; the whole log is $log" >&2
    else
        echo "The cross Qt's $what failed; the whole log is $log" >&2
    fi
    return 1
}

build_cross_qt() {
    ensure_qt_source
    local tree
    tree=$(find "$source_dir" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
    [ -x "$tree/configure" ] || { echo "No configure script under $source_dir" >&2; exit 1; }

    qt_build="$cache/build-$qt_key"
    rm -rf "$qt_build" "$qt_prefix"
    mkdir -p "$qt_build" "$qt_prefix"
    # A build that fails or is stopped leaves neither its build tree nor a prefix without its mark.
    trap 'rm -rf "$qt_build"; [ -f "$qt_prefix/.complete" ] || rm -rf "$qt_prefix"' EXIT
    # The patches go into a copy of this build's own: the fetched source serves every configuration.
    local qt_source="$qt_build/source" patch_file
    cp -a "$tree" "$qt_source"
    for patch_file in "${qt_patches[@]}"; do
        patch -d "$qt_source" -p1 --quiet --forward <"$patch_file"
    done
    # The installed Qt's qt.toolchain.cmake loads the toolchain it was built with: a copy of its own,
    # so that it never depends on this tree.
    cp "$toolchain" "$qt_prefix/mingw-w64-x86_64.cmake"
    # The build log stays beside the build until it is done, so that a failed build's log is there to
    # read after the prefix is gone.
    local log="$cache/build-$qt_key.log" maps=${path_maps//@BUILD@/$qt_build}
    echo "Building Qt $qt_version for Windows in $qt_build (the log is $log)"
    : >"$log"
    (cd "$qt_build" && qt_step "$log" 900 configure "$qt_source/configure" -prefix "$qt_prefix" \
        "${configure_options[@]}" -- -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/mingw-w64-x86_64.cmake" \
        "${configure_cmake_options[@]}" -DCMAKE_C_FLAGS="$maps" -DCMAKE_CXX_FLAGS="$maps") \
        && qt_step "$log" 3600 build cmake --build "$qt_build" \
        && qt_step "$log" 600 install cmake --install "$qt_build" \
        || exit 1
    mv "$log" "$qt_prefix/build.log"
    rm -rf "$qt_build"
    touch "$qt_prefix/.complete"
    trap - EXIT
}

# The licence texts of the cross Qt's source, and the name of that source and of the patches it was
# built with, kept in the cross Qt's folder for the program's notices (cmake/WindowsNotices.cmake).
# Copied again when this function changes, which needs no new build of Qt.
copy_qt_licences() {
    local stamp tree patch_file
    stamp=$(declare -f copy_qt_licences | sha256sum | cut -c1-12)
    [ "$(cat "$qt_prefix/licences/.copied" 2>/dev/null)" = "$stamp" ] && return 0
    ensure_qt_source
    tree=$(find "$source_dir" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
    rm -rf "$qt_prefix/licences"
    mkdir -p "$qt_prefix/licences"
    (cd "$tree" && find LICENSES -type f -print0 && find src/3rdparty -maxdepth 3 -type f \( -iname '*licen[cs]e*' \
        -o -iname 'copying*' -o -name FTL.TXT \) -print0) \
        | (cd "$tree" && xargs -0 cp --parents -t "$qt_prefix/licences")
    {
        echo "Debian's source package qt6-base, version $qt_version (apt-get source qt6-base=$qt_version;"
        echo "also at https://snapshot.debian.org/package/qt6-base/$qt_version/), with this program's patches:"
        for patch_file in "${qt_patches[@]}"; do
            echo "scripts/patches/$(basename "$patch_file")"
        done
    } >"$qt_prefix/licences/SOURCE.txt"
    echo "$stamp" >"$qt_prefix/licences/.copied"
}

mkdir -p "$cache"
if $fetch_only; then
    ensure_qt_source
    exit 0
fi

# The cross Qt is keyed by everything that decides what it holds: the source's version; the versions
# of the compiler, of MinGW's headers and runtime, of its binutils and of CMake; and the configure line
# together with the toolchain file it names.
compiler_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
tool_versions=$(dpkg-query -W -f='${Package}=${Version}\n' mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 cmake \
    2>/dev/null || true)
configure_options=(
    # One program file: Qt, its third-party code and MinGW's runtime all linked into the program, and
    # compiled for size, which starts no slower here and makes the file a third smaller.
    -release -static -static-runtime -optimize-size -nomake tests -nomake examples -xplatform win32-g++
    -qt-host-path /usr
    # The program draws with the raster engine and reads no network, database or tablet; Debian's
    # source has no wintab headers, so tablet events cannot be built anyway.
    -no-opengl -no-dbus -no-feature-sql -no-feature-network -no-feature-tabletevent
    # Nor does it use XML, printing, Vulkan or QtConcurrent, or read JPEG, GIF or ICO pictures (its own
    # are PNGs, the about picture too: rendered from its SVG when the program is built). Direct2D stays:
    # it brings the DirectWrite font database that the Windows platform plugin of this Qt needs.
    -no-feature-xml -no-feature-printsupport -no-feature-vulkan -no-feature-concurrent
    -no-libjpeg -no-gif -no-ico
    # Nor MIME types: Qt's built-in copy of their database would also be a gzip stream stamped with
    # the time it was packed, a program file of other bytes for each build of this Qt.
    -no-feature-mimetype-database
    -no-zstd -no-icu -no-openssl -qt-zlib -qt-libpng -qt-freetype -qt-harfbuzz -qt-pcre
)
configure_cmake_options=(
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DFEATURE_testlib=ON
    # Qt's folder is found from the program's own at run time rather than written into it, so that
    # the program holds no path of the machine that built it, and looks for nothing (plugins, qt.conf)
    # in a folder of that name on the user's machine, where anyone could have made one.
    -DFEATURE_relocatable=ON
)
# Nor do the names of Qt's source files that its messages carry: they are named within the build
# tree (which holds the source), whose path build_cross_qt puts in place of @BUILD@.
path_maps="-ffile-prefix-map=@BUILD@=qtbase-build"
# The project's changes to Qt's source, each with its reason at its head.
qt_patches=("$root"/scripts/patches/qtbase-*.patch)
configure_hash=$( {
    printf '%s\n' "${configure_options[@]}" -- "${configure_cmake_options[@]}" -- "$path_maps" -- "$tool_versions"
    cat "$toolchain" "${qt_patches[@]}"
} | sha256sum | cut -c1-12)
qt_key="qtbase-${qt_version}_mingw-${compiler_version}_${configure_hash}"
qt_prefix="$cache/$qt_key"
# One build of a given Qt at a time; a second run waits for the first (as long as the build itself
# may take) and then uses its result.
exec 9>"$cache/$qt_key.lock"
if ! flock -w 3600 9; then
    echo "Waited 3600 s for $cache/$qt_key.lock, which another build of the same cross Qt holds; giving up" >&2
    exit 1
fi
if [ ! -f "$qt_prefix/.complete" ]; then
    # The cache keeps one Qt: what a new one replaces, and what a stopped run left, goes first.
    prune_cross_qt_cache "$cache" "$qt_key" "$source_dir"
    started=$SECONDS
    build_cross_qt
    echo "The cross Qt took $((SECONDS - started)) s to build: $qt_prefix"
fi
copy_qt_licences
flock -u 9

cd "$root"
# The tools that run during the build, and the end-to-end driver's clicks, built for this machine.
cmake --preset windows-host -B "$build_dir/host"
cmake --build "$build_dir/host" --target render_icon e2e_facts

# Qt's own toolchain file, which the preset names inside the cross Qt, finds that Qt wherever its
# folder now is, and loads the project's.
export TARKANIS_CROSS_QT=$qt_prefix TARKANIS_HOST_RENDER_ICON=$build_dir/host/resources/render_icon
preset=${TARKANIS_WINDOWS_PRESET:-windows}
[ "${TARKANIS_WINDOWS_TESTS:-ON}" = OFF ] && preset=windows-program
# A tree configured against another cross Qt (one whose key has changed since) keeps that Qt's paths in
# its cache, and may point at a Qt that is gone: such a tree is configured afresh.
fresh=()
tree_cache="$build_dir/windows/CMakeCache.txt"
if [ -f "$tree_cache" ] && ! grep -qF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$qt_prefix/" "$tree_cache"; then
    fresh=(--fresh)
fi
cmake --preset "$preset" -B "$build_dir/windows" "${fresh[@]}"
cmake --build "$build_dir/windows"
echo "$build_dir/windows"
