#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the editor and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
# Before anything else: without a display, installing and building would be time spent for nothing.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display is available (neither DISPLAY nor WAYLAND_DISPLAY is set): the editor needs a desktop session." >&2
    exit 1
fi
"$root/scripts/install-deps.sh" run
# shellcheck source=scripts/lib/jobs.sh
source "$root/scripts/lib/jobs.sh"
(cd "$root" && cmake --workflow --preset editor)
exec "$root/build/app/tarkanis-editor"
