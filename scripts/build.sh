#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds one build tree, with warnings as errors (as every developer's and CI build is;
# a later -DTARKANIS_WERROR=OFF among the options turns that off).
set -euo pipefail
if [ $# -lt 1 ] || [ -z "$1" ]; then
    echo "Usage: scripts/build.sh BUILD_DIR [cmake options...] [-- TARGET...]" >&2
    exit 2
fi
# The physical path: a package build maps exactly this folder out of the compiled file names.
root=$(cd "$(dirname "$0")/.." && pwd -P)
build_dir=$1
shift
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    options+=("$1")
    shift
done
[ $# -gt 0 ] && shift
# Whatever follows "--" names the targets to build; without any, everything is built.
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARKANIS_WERROR=ON "${options[@]}"
cmake --build "$build_dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
