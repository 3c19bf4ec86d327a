#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's screenshots from the real editor in a private X server (Xvfb with openbox):
# docs/screenshots/main-window.png, the main window after loading a sample save state, and
# docs/screenshots/about-box.png, the about box beside the main window; and the same two with a font
# half as large again (QT_FONT_DPI=144, as a desktop's large-text setting gives), named
# main-window-large-font.png and about-box-large-font.png.
# Usage: scripts/screenshots.sh [PATH/TO/tarkanis-editor]   (a build tree's, where the build wrote
# e2e/facts.sh beside app/; without one, builds it in build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out_dir="$root/docs/screenshots"

"$root/scripts/install-deps.sh" test
if [ $# -ge 1 ]; then
    editor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
else
    # shellcheck source=scripts/lib/jobs.sh
    source "$root/scripts/lib/jobs.sh"
    (cd "$root" && cmake --workflow --preset editor)
    editor="$root/build/app/tarkanis-editor"
fi

# The build's facts: the main window's and the field places, beside the program.
E2E_FACTS="$(dirname "$editor")/../e2e/facts.sh"
export E2E_FACTS
# shellcheck source=scripts/lib/x_session.sh
source "$root/scripts/lib/x_session.sh"
# shellcheck source=scripts/lib/save_state_file.sh
source "$root/scripts/lib/save_state_file.sh"
# shellcheck source=scripts/lib/editor_driver.sh
source "$root/scripts/lib/editor_driver.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/tarkanis-shots.XXXXXX")
editor_pid=
cleanup() {
    stop_process "$editor_pid"
    x_session_stop
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "screenshots: $*" >&2
    exit 1
}

sample="$work/tarkanis-level3.zs1"
make_sample_save_state "$sample"
cd "$work"

# "LEFT TOP WIDTH HEIGHT" of a window with the frame the window manager drew around it.
framed_rect() {
    local -a rect extents
    read -ra rect <<<"$(x_window_rect "$1")"
    read -ra extents <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ',')"
    [ ${#extents[@]} -eq 4 ] || extents=(0 0 0 0)
    echo $((rect[0] - extents[0])) $((rect[1] - extents[2])) $((rect[2] + extents[0] + extents[1])) \
        $((rect[3] + extents[2] + extents[3]))
}

shot_of_screen() {
    import -window root "$1"
}

# Waits until two screenshots in a row are the same, so that nothing is still being drawn.
wait_for_still_screen() {
    local previous=
    still() {
        local now
        now=$(import -window root rgb:- 2>/dev/null | md5sum)
        [ "$now" = "$previous" ] && return 0
        previous=$now
        return 1
    }
    wait_until 10 still
}

# crop SCREEN_PNG OUT LEFT TOP WIDTH HEIGHT MARGIN
crop() {
    local margin=$7
    convert "$1" -crop "$(($5 + 2 * margin))x$(($6 + 2 * margin))+$(($3 - margin))+$(($4 - margin))" +repage -strip "$2"
}

# shoot SUFFIX SCREEN_SIZE MAIN_LEFT MAIN_TOP [NAME=VALUE...]: both screenshots, named with SUFFIX, of
# the editor started with those variables, in an X session of its own. The main window is moved to
# MAIN_LEFT, MAIN_TOP, so that the about box, centred on the screen, stands clear of it.
shoot() {
    local suffix=$1 screen=$2 main_left=$3 main_top=$4
    shift 4
    X_SCREEN_SIZE=$screen x_session_start --window-manager || fail "no X session"

    env "$@" "$editor" >"$work/editor.log" 2>&1 &
    editor_pid=$!
    wait_until 30 main_window_ready || fail "the main window did not appear"

    xdotool windowmove "$main_window" "$main_left" "$main_top"
    moved() {
        [ "$(x_window_rect "$main_window" | cut -d' ' -f1,2)" = "$main_left $main_top" ]
    }
    wait_until 10 moved || fail "the main window could not be moved"

    load_path "$sample" || fail "the sample did not load"
    xdotool mousemove 5 5
    wait_for_still_screen || fail "the screen did not settle"

    mkdir -p "$out_dir"
    local -a frame about
    read -ra frame <<<"$(framed_rect "$main_window")"
    shot_of_screen "$work/screen-main.png"
    crop "$work/screen-main.png" "$out_dir/main-window$suffix.png" "${frame[@]}" 0

    help_about || fail "the About command could not be given"
    wait_until 10 about_box_focused || fail "the about box did not appear"
    xdotool mousemove 5 5
    wait_for_still_screen || fail "the screen did not settle"
    read -ra about <<<"$(framed_rect "$(about_box)")"
    local left=$((frame[0] < about[0] ? frame[0] : about[0]))
    local top=$((frame[1] < about[1] ? frame[1] : about[1]))
    local right=$((frame[0] + frame[2] > about[0] + about[2] ? frame[0] + frame[2] : about[0] + about[2]))
    local bottom=$((frame[1] + frame[3] > about[1] + about[3] ? frame[1] + frame[3] : about[1] + about[3]))
    shot_of_screen "$work/screen-about.png"
    crop "$work/screen-about.png" "$out_dir/about-box$suffix.png" "$left" "$top" $((right - left)) $((bottom - top)) 12

    key Return
    wait_until 10 main_window_focused || fail "the about box did not close"
    file_exit || fail "the File menu did not open"
    wait "$editor_pid" || fail "the editor ended with status $?"
    editor_pid=
    x_session_stop
    echo "Wrote $out_dir/main-window$suffix.png and $out_dir/about-box$suffix.png"
}

# Side by side at the default font; at the larger one the about box is centred below the main window.
shoot "" 1760x560 24 180
shoot -large-font 1000x1100 24 24 QT_FONT_DPI=144
