#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Windows packages of the editor in dist/: an installer (NSIS: a Start menu entry, the
# program's icon, the licence to accept, an uninstaller) and a portable zip holding the program with the
# Qt and MinGW libraries and the Qt plugins it needs. Builds them with scripts/build-windows.sh, which
# installs what is missing and builds the cross Qt the first time.
# Usage: scripts/package-windows.sh
# Each package gets its SHA-256 beside it (NAME.sha256, as sha256sum -c reads it), printed as well. The
# last two lines printed are the installer's path and the zip's path. SOURCE_DATE_EPOCH, when set,
# dates what the packages hold; otherwise the newest entry of debian/changelog does, so that two
# builds of one commit give the same bytes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$root/build-windows-package"
dist_dir="$root/dist"

# The times that strip writes into each program and library, that rcc compiles into the program and
# that the zip gives its files, instead of the build's.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog --file "$root/debian/changelog" --show-field Timestamp)
fi
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C.UTF-8
unset LANGUAGE
# The modes of the staged files and folders, whoever builds.
umask 022

# A tree of its own, without the tests, so that packaging never depends on what a test build holds.
rm -rf "$build_dir/windows"
TARKANIS_WINDOWS_TESTS=OFF "$root/scripts/build-windows.sh" "$build_dir"
rm -rf "$build_dir/cpack"
(cd "$build_dir/windows" && cpack -B "$build_dir/cpack")

mkdir -p "$dist_dir"
made=()
for pattern in '*-windows-x64.exe' '*-windows-x64.zip'; do
    found=("$build_dir"/cpack/$pattern)
    if [ ${#found[@]} -ne 1 ] || [ ! -f "${found[0]}" ]; then
        echo "cpack made ${#found[@]} files like $pattern, not one: ${found[*]}" >&2
        exit 1
    fi
    name=$(basename "${found[0]}")
    mv -f "${found[0]}" "$dist_dir/"
    (cd "$dist_dir" && sha256sum "$name" >"$name.sha256")
    echo "SHA-256 $(cut -d' ' -f1 "$dist_dir/$name.sha256")  $name"
    made+=("$dist_dir/$name")
done
printf '%s\n' "${made[@]}"
