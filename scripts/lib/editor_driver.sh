# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the end-to-end test, the screenshot script and the window benchmark: the editor driven
# by real keyboard and mouse events (xdotool), and the conditions that tell what it shows. Needs
# x_session.sh. Each wait gives up after $timeout seconds.

main_title='^Tarkanis Save State Editor$'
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
    main_window=$(x_window_named "$main_title")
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

# Positions of the boxes, in twips within their frame, and of the frames within Picture1, which
# starts below the menu bar. The window draws its twips layout at a scale that suits its font, so
# pixels come from the window's actual size: its client area is 7215 twips wide. Clicks go to the
# centre of a control.
declare -A frame_of=([txtScore]=Frame2 [txtMaxScore]=Frame2 [txtLives]=Frame2 [txtCurrentPPower]=Frame3
    [txtMaxPPower]=Frame3 [txtCurrentAPower]=Frame3 [txtMaxAPower]=Frame3 [txtBossPower]=Frame3
    [txtMaxBossPower]=Frame3)
declare -A rect_of=([Frame2]="120 0 2295 1695" [Frame3]="2520 0 4575 1695"
    [txtScore]="240 600 1215 285" [txtMaxScore]="240 1200 1215 285" [txtLives]="1560 600 495 285"
    [txtCurrentPPower]="240 600 1215 285" [txtMaxPPower]="240 1200 1215 285"
    [txtCurrentAPower]="1680 600 1215 285" [txtMaxAPower]="1680 1200 1215 285"
    [txtBossPower]="3120 600 1215 285" [txtMaxBossPower]="3120 1200 1215 285")

# "WIDTH HEIGHT" of the main window's X window: its menu bar and client area, without the frame.
main_window_size() {
    local -a rect
    read -ra rect <<<"$(x_window_rect "$main_window")"
    echo "${rect[2]} ${rect[3]}"
}

# px TWIPS: pixels at the window's scale, rounded to the nearest.
px() {
    local -a size
    read -ra size <<<"$(main_window_size)"
    echo $(((2 * $1 * size[0] + 7215) / (2 * 7215)))
}

# The client area is 1800 twips high; whatever the window has above it is the menu bar.
menu_bar_height() {
    local -a size
    read -ra size <<<"$(main_window_size)"
    echo $((size[1] - $(px 1800)))
}

# The server takes XTEST events in order, so the click lands where the pointer was moved. (No --sync:
# it waits for the pointer to move, which it never does when it is already there.)
click_at() {
    xdotool mousemove --window "$main_window" "$1" "$2" click 1
}

# Clicks into the box and types TEXT over whatever it holds.
type_into() {
    local box=$1 text=$2 frame box_rect frame_rect top
    frame=${frame_of[$box]}
    read -ra box_rect <<<"${rect_of[$box]}"
    read -ra frame_rect <<<"${rect_of[$frame]}"
    top=$(menu_bar_height)
    click_at "$(px $((frame_rect[0] + box_rect[0] + box_rect[2] / 2)))" \
        $((top + $(px $((frame_rect[1] + box_rect[1] + box_rect[3] / 2))))) \
        && key ctrl+a && type_text "$text"
}

# Picture1 shows itself only in the gap between the two frames; a click there gives it the focus.
click_picture1() {
    click_at "$(px $(((2415 + 2520) / 2)))" $(($(menu_bar_height) + $(px 900)))
}

# A file's modification time, to the nanosecond: a save shows as a change of it.
mtime() {
    stat -c %.9Y "$1"
}

file_changed_since() {
    [ "$(mtime "$1")" != "$2" ]
}
