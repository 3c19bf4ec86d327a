#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Windows packages of the editor in dist/: the program itself, one file that needs nothing
# beside it (tarkanis-editor-VERSION-windows-x64.exe), and an installer of that same file
# (…-setup.exe, NSIS: a Start menu entry, the program's icon, the licence to accept, the licence and
# notices beside the program, an uninstaller). Builds them with scripts/build-windows.sh, which installs
# what is missing and builds the cross Qt the first time.
# Usage: scripts/package-windows.sh
# Each package gets its SHA-256 beside it (NAME.sha256, as sha256sum -c reads it), printed as well.
# With TARKANIS_WINDOWS_PACKAGES set to a file's path, that file is written with the packages' paths,
# for the shell to source: installer=PATH and program=PATH. SOURCE_DATE_EPOCH, when set, dates what
# the packages hold; otherwise the newest entry of debian/changelog does, so that two builds of one
# commit give the same bytes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$root/build-windows-package"
dist_dir="$root/dist"

# The times that strip writes into the program and that rcc compiles into it, instead of the build's.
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
rm -rf "$build_dir/cpack" "$build_dir/stage"
(cd "$build_dir/windows" && cpack -B "$build_dir/cpack")
# The program file on its own is the one that the installer installs: stripped the same way.
cmake --install "$build_dir/windows" --strip --prefix "$build_dir/stage" >/dev/null

found=("$build_dir"/cpack/*-windows-x64-setup.exe)
if [ ${#found[@]} -ne 1 ] || [ ! -f "${found[0]}" ]; then
    echo "cpack made ${#found[@]} installers, not one: ${found[*]}" >&2
    exit 1
fi
installer_name=$(basename "${found[0]}")
program_name=${installer_name%-setup.exe}.exe
mkdir -p "$dist_dir"
mv -f "${found[0]}" "$dist_dir/$installer_name"
cp "$build_dir/stage/tarkanis-editor.exe" "$dist_dir/$program_name"
touch -d "@$SOURCE_DATE_EPOCH" "$dist_dir/$program_name"
for name in "$program_name" "$installer_name"; do
    (cd "$dist_dir" && sha256sum "$name" >"$name.sha256")
    echo "SHA-256 $(cut -d' ' -f1 "$dist_dir/$name.sha256")  $name"
done
if [ -n "${TARKANIS_WINDOWS_PACKAGES:-}" ]; then
    printf 'installer=%q\nprogram=%q\n' "$dist_dir/$installer_name" "$dist_dir/$program_name" \
        >"$TARKANIS_WINDOWS_PACKAGES"
fi
