#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Windows packages of the editor in dist/: an installer (NSIS: a Start menu entry, the
# program's icon, the licence to accept, an uninstaller) and a portable zip holding the program with the
# Qt and MinGW libraries and the Qt plugins it needs. Builds them with scripts/build-windows.sh, which
# installs what is missing and builds the cross Qt the first time.
# Usage: scripts/package-windows.sh
# The last two lines printed are the installer's path and the zip's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$root/build-windows-package"
dist_dir="$root/dist"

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
    mv -f "${found[0]}" "$dist_dir/"
    made+=("$dist_dir/$(basename "${found[0]}")")
done
printf '%s\n' "${made[@]}"
