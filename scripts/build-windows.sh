#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the editor and its tests for 64-bit Windows on Debian: installs MinGW-w64 and wine,
# builds Qt's base module for Windows from Debian's own source package once, and keeps it in a cache
# outside the tree, then builds the editor with cmake/mingw-w64-x86_64.cmake.
#
# Usage: scripts/build-windows.sh [BUILD_DIR] [cmake options for the cross build...]
#   BUILD_DIR defaults to build-windows; BUILD_DIR/host holds the tools that run during the build,
#   BUILD_DIR/windows the Windows program and its tests.
# Environment:
#   TARKANIS_WINDOWS_CACHE  where the cross Qt is kept
#                           (default: ${XDG_CACHE_HOME:-$HOME/.cache}/tarkanis-editor)
#   TARKANIS_WINDOWS_TESTS  OFF builds the program only (default ON)
# The last line printed is the cross build's folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build-windows}
[ $# -gt 0 ] && shift
build_dir=$(mkdir -p "$build_dir" && cd "$build_dir" && pwd)
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
# The cache belongs to whoever builds, as any user's build cache does: a developer's own builds never
# need root to reuse it, and two users never share (or fight over) one set of files. It lives outside
# the tree because `git clean` and a fresh clone should not cost a Qt build.
cache=${TARKANIS_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarkanis-editor}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

"$root/scripts/install-deps.sh" windows

# Debian's source of the Qt the host runs: the cross Qt must be the very version whose host tools
# (moc, rcc, uic) it is built and used with.
qt_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)

# The cross Qt is keyed by everything that decides what it holds: the source's version, the compiler's,
# and the configure line together with the toolchain file it names.
compiler_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
configure_options=(
    -release -shared -nomake tests -nomake examples -xplatform win32-g++ -qt-host-path /usr
    # The program draws with the raster engine and reads no network, database or tablet; Debian's
    # source has no wintab headers, so tablet events cannot be built anyway.
    -no-opengl -no-dbus -no-feature-sql -no-feature-network -no-feature-tabletevent
    -no-zstd -no-icu -no-openssl -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre
)
configure_cmake_options=(
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DFEATURE_testlib=ON
)
# Qt links Direct3D 9 and 11, DXGI and DirectWrite for its GPU back ends, its OpenGL check and one font
# engine, none of which a raster-only program calls; loaded with Qt, they cost each start (under wine
# they bring its OpenGL and LLVM). These libraries are linked to load on the first call instead: each
# DLL with the functions Qt imports from it.
delay_loaded=(
    d3d9.dll:Direct3DCreate9 d3d11.dll:D3D11CreateDevice dxgi.dll:CreateDXGIFactory1,CreateDXGIFactory2
    DWrite.dll:DWriteCreateFactory
)
# The project's changes to Qt's source, each with its reason at its head.
qt_patches=("$root"/scripts/patches/qtbase-*.patch)
configure_hash=$( {
    printf '%s\n' "${configure_options[@]}" -- "${configure_cmake_options[@]}" -- "${delay_loaded[@]}"
    cat "$toolchain" "${qt_patches[@]}"
} | sha256sum | cut -c1-12)
qt_key="qtbase-${qt_version}_mingw-${compiler_version}_${configure_hash}"
qt_prefix="$cache/$qt_key"

build_cross_qt() {
    local source_dir="$cache/source/qt6-base_$qt_version"
    if [ ! -f "$source_dir/.complete" ]; then
        rm -rf "$source_dir"
        mkdir -p "$source_dir"
        echo "Fetching Debian's source of qt6-base $qt_version into $source_dir"
        (cd "$source_dir" && apt-get source --only-source "qt6-base=$qt_version")
        touch "$source_dir/.complete"
    fi
    local tree
    tree=$(find "$source_dir" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
    [ -x "$tree/configure" ] || { echo "No configure script under $source_dir" >&2; exit 1; }

    local qt_build="$cache/build-$qt_key"
    rm -rf "$qt_build" "$qt_prefix"
    mkdir -p "$qt_build" "$qt_prefix"
    # The patches go into a copy of this build's own: the fetched source serves every configuration.
    local qt_source="$qt_build/source" patch_file
    cp -a "$tree" "$qt_source"
    for patch_file in "${qt_patches[@]}"; do
        patch -d "$qt_source" -p1 --quiet --forward <"$patch_file"
    done
    # Import libraries that load their DLL on the first call, found before MinGW's own.
    local delay_dir="$qt_build/delay-load" entry dll
    mkdir -p "$delay_dir"
    for entry in "${delay_loaded[@]}"; do
        dll=${entry%%:*}
        printf 'LIBRARY %s\nEXPORTS\n%s\n' "$dll" "${entry#*:}" | tr ',' '\n' >"$delay_dir/${dll%.dll}.def"
        x86_64-w64-mingw32-dlltool --input-def "$delay_dir/${dll%.dll}.def" \
            --output-delaylib "$delay_dir/lib$(tr '[:upper:]' '[:lower:]' <<<"${dll%.dll}").a"
    done
    # The installed Qt's qt.toolchain.cmake loads the toolchain it was built with: a copy of its own,
    # so that it never depends on this tree.
    cp "$toolchain" "$qt_prefix/mingw-w64-x86_64.cmake"
    echo "Building Qt $qt_version for Windows in $qt_build (the log is $qt_prefix/build.log)"
    (
        cd "$qt_build"
        "$qt_source/configure" -prefix "$qt_prefix" "${configure_options[@]}" -- \
            -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/mingw-w64-x86_64.cmake" "${configure_cmake_options[@]}" \
            -DCMAKE_SHARED_LINKER_FLAGS="-L$delay_dir" -DCMAKE_MODULE_LINKER_FLAGS="-L$delay_dir"
        cmake --build . --parallel "$jobs"
        cmake --install .
    ) >"$qt_prefix/build.log" 2>&1 || {
        tail -n 40 "$qt_prefix/build.log" >&2
        echo "Building the cross Qt failed; the whole log is $qt_prefix/build.log" >&2
        exit 1
    }
    rm -rf "$qt_build"
    touch "$qt_prefix/.complete"
}

mkdir -p "$cache"
# One build of a given Qt at a time; a second run waits for the first and then uses its result.
exec 9>"$cache/$qt_key.lock"
flock 9
if [ ! -f "$qt_prefix/.complete" ]; then
    started=$SECONDS
    build_cross_qt
    echo "The cross Qt took $((SECONDS - started)) s to build: $qt_prefix"
fi
flock -u 9

# The tools that run during the build, built for this machine.
"$root/scripts/build.sh" "$build_dir/host" -DBUILD_TESTING=OFF -- render_icon

# Qt's own toolchain file finds the cross Qt wherever its folder now is, and loads the project's.
# Warnings are errors, as in every developer's build; -O2, as Debian builds, since at -O3 g++ 12 warns
# falsely of overlapping copies deep in std::string.
cmake -S "$root" -B "$build_dir/windows" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DTARKANIS_WERROR=ON \
    -DTARKANIS_HOST_RENDER_ICON="$build_dir/host/resources/render_icon" \
    -DBUILD_TESTING="${TARKANIS_WINDOWS_TESTS:-ON}" -DTARKANIS_BUILD_BENCHMARKS=OFF "$@"
cmake --build "$build_dir/windows" --parallel "$jobs"
echo "$build_dir/windows"
