#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program in a private X server of its own (Xvfb), for what only a real display shows:
# QT_FONT_DPI, the desktop's large-text setting, is read on X11 only.
# Usage: tests/ui/run_in_x_session.sh PROGRAM [ARGUMENTS...]   (NAME=VALUE... before it: its environment)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/lib/x_session.sh
source "$here/../../scripts/lib/x_session.sh"

settings=()
while [ $# -gt 0 ] && [[ $1 == *=* ]]; do
    settings+=("$1")
    shift
done
if [ $# -eq 0 ]; then
    echo "usage: $0 [NAME=VALUE...] PROGRAM [ARGUMENTS...]" >&2
    exit 2
fi
trap x_session_stop EXIT
x_session_start || exit 1
env "${settings[@]}" "$@"
