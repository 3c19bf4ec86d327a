#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# The end-to-end home-folder check tells the font library's cache from the program's own files: run
# against the real editor wrapped in a program that also writes into its home folder, the flow must
# fail and name what was written, while the cache that the editor's own fontconfig writes there when
# the system's cache does not cover its fonts must pass.
#
# Usage: E2E_FACTS=... E2E_X_SESSION=... tests/e2e/home_check_test.sh PATH/TO/tarkanis-editor
set -uo pipefail
if [ $# -ne 1 ] || [ ! -x "$1" ]; then
    echo "usage: $0 PATH/TO/tarkanis-editor" >&2
    exit 2
fi
editor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarkanis-home-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# A font configuration whose only cache folder is the user's: fontconfig finds no cache of the system's
# for the font folder and writes one into XDG_CACHE_HOME, as it does where the system's is incomplete.
fonts=$(find /usr/share/fonts -name 'DejaVuSans.ttf' -printf '%h\n' -quit)
cat >"$scratch/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$fonts</dir>
  <cachedir prefix="xdg">fontconfig</cachedir>
</fontconfig>
EOF

# name | what the wrapper does once the editor has ended | the flow passes | a line its output must hold
cases=(
    "font-cache|:|yes|^note - the font library's cache is not the program's: .*\.cache/fontconfig/[0-9a-f]{32}-"
    "settings-file|mkdir -p \"\$HOME/.config\" && echo size=1 >\"\$HOME/.config/tarkanis-editor.conf\"|no|^ +\.config/tarkanis-editor\.conf$"
    "fake-font-cache|echo not a cache >\"\$XDG_CACHE_HOME/fontconfig/0123456789abcdef0123456789abcdef-le64.cache-9\"|no|^ +\.cache/fontconfig/0123456789abcdef0123456789abcdef-le64\.cache-9$"
)
failed=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name after passes line <<<"$entry"
    wrapper="$scratch/$name/tarkanis-editor"
    mkdir -p "$scratch/$name"
    # shellcheck disable=SC2016 # the wrapper expands them
    printf '#!/bin/sh\nFONTCONFIG_FILE=%s "%s" "$@"\nstatus=$?\n%s\nexit $status\n' \
        "$scratch/fonts.conf" "$editor" "$after" >"$wrapper"
    chmod +x "$wrapper"
    E2E_FLOWS=keeps_nothing_in_home E2E_ARTIFACTS="$scratch/$name" "$here/run_e2e.sh" "$wrapper" \
        >"$scratch/$name.log" 2>&1
    status=$?
    verdict=ok
    if [ "$passes" = yes ] && [ "$status" -ne 0 ]; then
        verdict="the flow failed (status $status)"
    elif [ "$passes" = no ] && [ "$status" -eq 0 ]; then
        verdict="the flow passed"
    elif ! grep -Eq "$line" "$scratch/$name.log"; then
        verdict="no line matches $line"
    fi
    if [ "$verdict" = ok ]; then
        echo "ok   - $name"
    else
        failed=$((failed + 1))
        echo "FAIL - $name: $verdict; the flow printed:"
        sed 's/^/       /' "$scratch/$name.log"
    fi
done
[ "$failed" -eq 0 ]
