# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the end-to-end test, the screenshot script and the window benchmark: the editor driven
# by real keyboard and mouse events (xdotool), and the conditions that tell what it shows. Needs
# x_session.sh. Each wait gives up after $timeout seconds.

# What the driver knows of the main window: its title, and where its boxes and Picture1 are (used by
# the clicks below), from the file that the build writes from the window's own table
# (e2e/facts.sh in a build tree), which E2E_FACTS names. Without one, the caller sets
# main_window_title itself.
if [ -n "${E2E_FACTS:-}" ]; then
    # shellcheck source=/dev/null # written by the build
    source "$E2E_FACTS"
fi
dialog_title='^Open a Tarkanis \.zs\* file$'
message_title='^Tarkanis$'
class=tarkanis-editor
# The Windows program under wine (tests/windows/check_windows.sh): its windows' class is its file's
# name, and its file dialog takes Windows paths, where the Linux root is drive Z:.
if [ "${E2E_WINE:-}" = 1 ]; then
    class=tarkanis-editor.exe
fi
timeout=${timeout:-15}
# The main window's id, set by main_window_ready.
main_window=

main_window_ready() {
    main_window=$(x_window_named "^${main_window_title:?is not set}\$")
    x_window_focused "$main_window"
}

main_window_focused() {
    x_window_focused "$main_window"
}

key() {
    xdotool key --delay 40 "$@"
}

# From standard input, so that a text starting with "-" is not taken for an option.
type_text() {
    printf '%s' "$1" | xdotool type --delay 40 --file -
}

# Wine shows the frameless about box as an unmanaged window, as it shows a menu; its type tells them
# apart.
wine_popups() {
    local want=$1 window
    for window in $(x_popups_of_class "$class"); do
        if xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG; then
            [ "$want" = dialog ] && echo "$window"
        else
            [ "$want" = menu ] && echo "$window"
        fi
    done
}

menu_open() {
    if [ "${E2E_WINE:-}" = 1 ]; then
        [ -n "$(wine_popups menu)" ]
    else
        [ -n "$(x_popups_of_class "$class")" ]
    fi
}

menu_closed() {
    ! menu_open
}

dialog_focused() {
    x_window_focused "$(x_window_named "$dialog_title")"
}

message_focused() {
    x_window_focused "$(x_window_named "$message_title")"
}

about_box() {
    if [ "${E2E_WINE:-}" = 1 ]; then
        wine_popups dialog | head -n 1
    else
        x_windows_of_type "$class" UTILITY | head -n 1
    fi
}

about_box_focused() {
    x_window_focused "$(about_box)"
}

about_box_gone() {
    [ -z "$(about_box)" ]
}

no_message_box() {
    x_window_gone "$message_title"
}

back_in_main_window() {
    x_window_gone "$dialog_title" && no_message_box && menu_closed || return
    # Under wine with openbox the focus goes nowhere when wine's own file dialog closes, where a desktop
    # hands it back to the window below; a click on that window would, and this does the same.
    if [ "${E2E_WINE:-}" = 1 ] && ! main_window_focused; then
        xdotool windowactivate "$main_window" 2>/dev/null
    fi
    main_window_focused
}

# File > Load by its access keys, up to the dialog having the focus.
open_load_dialog() {
    key alt+f && wait_until "$timeout" menu_open && key l && wait_until "$timeout" dialog_focused
}

# PATH as the program's file dialog takes it.
dialog_path() {
    if [ "${E2E_WINE:-}" = 1 ]; then
        echo "Z:${1//\//\\}"
    else
        echo "$1"
    fi
}

# File > Load with the path typed into the dialog's file-name box, back to the main window.
load_path() {
    # The dialog may offer the last file's name; the path replaces it.
    open_load_dialog && key ctrl+a && type_text "$(dialog_path "$1")" && key Return \
        && wait_until "$timeout" back_in_main_window
}

# File > Load with the dialog cancelled.
cancel_load() {
    open_load_dialog && key Escape
}

# File > Save by its access keys.
file_save() {
    key alt+f && wait_until "$timeout" menu_open && key s
}

# File > Exit by its access keys.
file_exit() {
    key alt+f && wait_until "$timeout" menu_open && key x
}

# Help has no access key: Alt+F opens the menu bar, Right moves to Help, whose first item is About.
help_about() {
    key alt+f && wait_until "$timeout" menu_open && key Right Return
}

# The points to click are in ten-thousandths of the client area's width and height, and that area's
# size in pixels at build time gives its proportions. The window draws its layout at a scale that
# suits its font, so pixels come from the window's actual size. Clicks go to the centre of a box.

# "WIDTH HEIGHT" of the main window's X window: its menu bar and client area, without the frame.
main_window_size() {
    local -a rect
    read -ra rect <<<"$(x_window_rect "$main_window")"
    echo "${rect[2]} ${rect[3]}"
}

# The client area is as wide as the window; whatever the window has above it is the menu bar.
menu_bar_height() {
    local -a size client
    read -ra size <<<"$(main_window_size)"
    read -ra client <<<"${main_window_client_size:?is not set: see E2E_FACTS}"
    echo $((size[1] - (2 * size[0] * client[1] + client[0]) / (2 * client[0])))
}

# The server takes XTEST events in order, so the click lands where the pointer was moved. (No --sync:
# it waits for the pointer to move, which it never does when it is already there.)
click_at() {
    xdotool mousemove --window "$main_window" "$1" "$2" click 1
}

# click_on NAME: a click on the box, or on Picture1, where the geometry file puts it.
click_on() {
    local -a size point
    local top
    read -ra point <<<"${main_window_point[$1]:?no point for $1: see E2E_FACTS}"
    read -ra size <<<"$(main_window_size)"
    top=$(menu_bar_height)
    click_at $(((2 * size[0] * point[0] + 10000) / 20000)) \
        $((top + (2 * (size[1] - top) * point[1] + 10000) / 20000))
}

# The colour of one pixel of a picture.
pixel_of() {
    convert "$1" -format "%[pixel:p{$2,$3}]" info: 2>/dev/null
}

# Each frame's lower edge is drawn: on the screen, the rows where the facts put it, at the frame's
# middle, are not all the colour of the window's background a few pixels above them.
frames_whole() {
    local shot="${TMPDIR:-/tmp}/frames-$$.png" name top x y row background edge
    local -a size point
    import -window "$main_window" "$shot" 2>/dev/null || return 1
    read -ra size <<<"$(main_window_size)"
    top=$(menu_bar_height)
    # shellcheck disable=SC2154 # set by the facts file
    for name in "${!main_window_frame_edge[@]}"; do
        read -ra point <<<"${main_window_frame_edge[$name]}"
        x=$(((2 * size[0] * point[0] + 10000) / 20000))
        y=$((top + (2 * (size[1] - top) * point[1] + 10000) / 20000))
        background=$(pixel_of "$shot" "$x" $((y - 4)))
        edge=false
        for row in $((y - 1)) "$y" $((y + 1)); do
            ((row < size[1])) && [ "$(pixel_of "$shot" "$x" "$row")" != "$background" ] && edge=true
        done
        if ! $edge; then
            echo "       $name has no lower edge about row $y of the window: all is $background there"
            rm -f "$shot"
            return 1
        fi
    done
    rm -f "$shot"
}

# Clicks into the box and types TEXT over whatever it holds.
type_into() {
    click_on "$1" && key ctrl+a && type_text "$2"
}

# Picture1 shows itself only in the gap between the two frames; a click there gives it the focus.
click_picture1() {
    click_on Picture1
}

# A file's modification time, to the nanosecond: a save shows as a change of it.
mtime() {
    stat -c %.9Y "$1"
}

file_changed_since() {
    [ "$(mtime "$1")" != "$2" ]
}
