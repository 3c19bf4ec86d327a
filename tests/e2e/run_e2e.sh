#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Drives the real editor binary in a private X session, the way a person would: only real keyboard
# and mouse events (xdotool), the real Qt file dialog and message boxes, and a window manager that
# hands the focus around. After every save the whole file is compared byte for byte with the bytes
# that save must leave, and a run in a home folder of its own must leave nothing else in it.
#
# Usage: E2E_FACTS=PATH/TO/facts.sh tests/e2e/run_e2e.sh PATH/TO/tarkanis-editor
# (the build writes that file from the main window's own table: where the boxes are to be clicked).
# E2E_FLOWS names the flows to run (default: all of them, in the order below). E2E_X_SESSION names the
# X session to run in (tests/x_session_fixture.sh); without it the test starts one of its own.
# Prints one line per check and "N passed, M failed"; exits non-zero if any check failed. On a failed
# flow a screenshot is kept in $E2E_ARTIFACTS (default: the current directory).
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
    echo "usage: E2E_FACTS=PATH/TO/facts.sh $0 PATH/TO/tarkanis-editor" >&2
    exit 2
fi
if [ ! -f "${E2E_FACTS:-}" ]; then
    echo "E2E_FACTS names no file (the build writes it: e2e/facts.sh): ${E2E_FACTS:-}" >&2
    exit 2
fi
editor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
artifacts=${E2E_ARTIFACTS:-$PWD}
# shellcheck source=../../scripts/lib/x_session.sh
source "$here/../../scripts/lib/x_session.sh"
# shellcheck source=../../scripts/lib/save_state_file.sh
source "$here/../../scripts/lib/save_state_file.sh"
# shellcheck source=../../scripts/lib/editor_driver.sh
source "$here/../../scripts/lib/editor_driver.sh"

for tool in Xvfb openbox xdotool xprop xwininfo cmp import convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing: run scripts/install-deps.sh test" >&2
        exit 2
    fi
done

passed=0
failed=0
editor_pid=

# expect DESCRIPTION COMMAND...: one check, one line.
expect() {
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "ok   - $what"
    else
        failed=$((failed + 1))
        echo "FAIL - $what"
        return 1
    fi
}

# --- Checks ---------------------------------------------------------------------------------------

same_bytes() {
    if cmp -s "$1" "$2"; then
        return 0
    fi
    echo "       the file differs from what was expected (offset from 1, octal bytes: found expected):"
    cmp -l "$1" "$2" 2>&1 | head -n 12 | sed 's/^/       /'
    return 1
}

# --- The editor -----------------------------------------------------------------------------------

editor_exited() {
    process_gone "$editor_pid"
}

main_window_ready_or_exited() {
    main_window_ready || editor_exited
}

# start_editor [NAME=VALUE...]: starts the editor, with those variables set in its environment.
start_editor() {
    env "$@" "$editor" >"$work/editor.log" 2>&1 &
    editor_pid=$!
    wait_until 30 main_window_ready_or_exited && ! editor_exited
}

# Ends a flow that went wrong: keeps a picture of the screen and the editor's output, and stops it.
abandon_editor() {
    local flow=$1
    if command -v import >/dev/null; then
        import -window root "$artifacts/e2e-failure-$flow.png" 2>/dev/null \
            && echo "       screenshot: $artifacts/e2e-failure-$flow.png"
    fi
    if [ -s "$work/editor.log" ]; then
        echo "       the editor's output:"
        tail -n 20 "$work/editor.log" | sed 's/^/       /'
    fi
    stop_process "$editor_pid"
    editor_pid=
}

exits() {
    file_exit && wait_until "$timeout" editor_exited
}

exit_and_expect_status_0() {
    local status
    expect "File > Exit ends the program" exits || return
    wait "$editor_pid"
    status=$?
    editor_pid=
    expect "the program's exit status is 0 (it was $status)" test "$status" -eq 0
}

# FILE has been written since BEFORE (its modification time) and holds exactly the bytes of EXPECTED.
# A save writes its fields one by one, and its first write already moves the file's time, so the file
# counts as written once it holds the expected bytes; what it holds at the limit is shown.
written_as() {
    if ! wait_until "$timeout" file_changed_since "$1" "$3"; then
        echo "       the file was not written"
        return 1
    fi
    wait_until "$timeout" cmp -s "$1" "$2" || same_bytes "$1" "$2"
}

# FILE still holds exactly the bytes of ORIGINAL and has not been written since BEFORE.
left_as() {
    same_bytes "$1" "$2" && ! file_changed_since "$1" "$3"
}

# Saves and waits until the file has been written, then compares it with EXPECTED.
save_and_compare() {
    local file=$1 expected=$2 what=$3 before
    before=$(mtime "$file")
    file_save || return
    expect "$what" written_as "$file" "$expected" "$before"
}

# --- The flows ------------------------------------------------------------------------------------

# Values stored in the file that every flow loads, and what a save writes for them untouched: the
# two negative powers come back as 0, because the boxes show them clamped.
original_fields=(Score=5 MaxScore=-1 CurrentPPower=-1 MaxPPower=32767 Lives=255 CurrentAPower=1000
    MaxAPower=-32768 BossPower=300 MaxBossPower=0)

fresh_save_state() {
    cp "$work/original.zst" "$1"
}

# A greyed Save leaves the menu open, so Load's access key right after it opens the Load dialog. A Save
# that ran would have closed the menu and shown a message box, which takes that key instead.
save_did_nothing() {
    key alt+f && wait_until "$timeout" menu_open && key s l && wait_until "$timeout" dialog_focused \
        && no_message_box
}

flow_first_load_cancelled() {
    expect "the editor starts and its window takes the focus" start_editor || return
    expect "each frame's lower edge is drawn" frames_whole
    expect "File > Load opens the dialog \"Open a Tarkanis .zs* file\"" open_load_dialog || return
    key Escape
    expect "cancelling the first Load shows the message box \"Tarkanis\"" \
        wait_until "$timeout" message_focused || return
    key Return
    expect "Enter closes the message box" wait_until "$timeout" back_in_main_window || return

    expect "File > Save does nothing before a file is loaded" save_did_nothing || return
    key Escape
    expect "cancelling Load again shows the message once more" wait_until "$timeout" message_focused || return
    key Return
    wait_until "$timeout" back_in_main_window || return
    exit_and_expect_status_0
}

flow_round_trip() {
    local file="$work/round trip.zs1"
    fresh_save_state "$file"
    expected_file "$work/original.zst" "$work/untouched-saved.zst" "${original_fields[@]}" CurrentPPower=0 MaxAPower=0
    # Typed in the focus order, one value per box, each with the value a save stores for it.
    local -a typed=(txtLives 42 txtMaxScore 1150 txtScore 250 txtCurrentPPower 1e3 txtMaxPPower 2.5
        txtMaxAPower 3.5 txtCurrentAPower 00042 txtBossPower -5 txtMaxBossPower '&H7D0')
    expected_file "$work/original.zst" "$work/edited.zst" Lives=42 MaxScore=12 Score=2 CurrentPPower=1000 \
        MaxPPower=2 MaxAPower=4 CurrentAPower=42 BossPower=0 MaxBossPower=2000

    expect "the editor starts" start_editor || return
    expect "the path typed into the file dialog loads the file" load_path "$file" || return
    save_and_compare "$file" "$work/untouched-saved.zst" \
        "Save right after Load writes the loaded values (negative powers as 0), every other byte kept" || return

    local i
    click_picture1 || return
    for ((i = 0; i < ${#typed[@]}; i += 2)); do
        key Tab && type_text "${typed[i + 1]}" || return
    done
    save_and_compare "$file" "$work/edited.zst" \
        "nine values typed into the boxes reached by Tab are saved, rounded half to even" || return

    # A cancelled second Load reads the same file again and drops what was typed since.
    type_into txtScore 999 && type_into txtBossPower 7 || return
    cancel_load || return
    expect "cancelling a later Load closes the dialog without a message" \
        wait_until "$timeout" back_in_main_window || return
    save_and_compare "$file" "$work/edited.zst" "after a cancelled Load the file's own values are saved again" || return
    exit_and_expect_status_0
}

flow_typing_limits() {
    local file="$work/limits.zst"
    fresh_save_state "$file"
    expected_file "$work/original.zst" "$work/limits-expected.zst" "${original_fields[@]}" CurrentPPower=0 \
        BossPower=32767 MaxAPower=32767 CurrentAPower=32767 Score=1235 MaxScore=-988 Lives=12

    expect "the editor starts" start_editor || return
    expect "the file loads" load_path "$file" || return
    type_into txtBossPower 99999 && type_into txtMaxAPower 40000 && type_into txtCurrentAPower 1e9 \
        && type_into txtScore 1234567 && type_into txtMaxScore -987654 && type_into txtLives 123 || return
    save_and_compare "$file" "$work/limits-expected.zst" \
        "powers typed over 32767 keep 32767; score boxes keep six typed characters, lives two" || return
    exit_and_expect_status_0
}

flow_refused_saves() {
    local file="$work/refused.zst" before box bad good
    fresh_save_state "$file"
    # Each row: the box, a text whose value does not fit its field, and a text that does.
    local -a cases=(txtScore 4e6 -32768 txtLives -1 7 txtMaxScore -4e6 99)
    expected_file "$work/original.zst" "$work/refused-expected.zst" "${original_fields[@]}" CurrentPPower=0 \
        MaxAPower=0 Score=-328 Lives=7 MaxScore=1

    expect "the editor starts" start_editor || return
    expect "the file loads" load_path "$file" || return
    local i
    for ((i = 0; i < ${#cases[@]}; i += 3)); do
        box=${cases[i]} bad=${cases[i + 1]} good=${cases[i + 2]}
        before=$(mtime "$file")
        type_into "$box" "$bad" && file_save || return
        expect "Save with \"$bad\" in $box is refused with a message box" \
            wait_until "$timeout" message_focused || return
        expect "the refused Save left the file as it was, byte for byte" \
            left_as "$file" "$work/original.zst" "$before" || return
        key Return
        wait_until "$timeout" back_in_main_window || return
        type_into "$box" "$good" || return
    done
    save_and_compare "$file" "$work/refused-expected.zst" \
        "after the refusals the corrected texts and all the others are saved" || return
    exit_and_expect_status_0
}

about_box_centred() {
    local -a rect screen
    read -ra rect <<<"$(x_window_rect "$(about_box)")"
    read -ra screen <<<"$(xdpyinfo 2>/dev/null | awk '/dimensions:/ { sub("x", " ", $2); print $2 }')"
    [ ${#rect[@]} -eq 4 ] && [ ${#screen[@]} -eq 2 ] || return 1
    local dx=$((2 * rect[0] + rect[2] - screen[0])) dy=$((2 * rect[1] + rect[3] - screen[1]))
    ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2))
}

# The name the window manager and assistive technology see; the box has no title bar to show it.
about_box_named() {
    local name
    name=$(xprop -id "$(about_box)" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
    [ "$name" = "$1" ] && return 0
    echo "       the about box's window is named \"$name\""
    return 1
}

about_box_closed() {
    wait_until "$timeout" about_box_gone && wait_until "$timeout" main_window_focused
}

flow_about_and_exit() {
    expect "the editor starts" start_editor || return
    help_about || return
    expect "Help > About shows the about box with the focus" wait_until "$timeout" about_box_focused || return
    expect "the about box is centred on the screen" about_box_centred
    # shellcheck disable=SC2154 # set by the build's facts file
    expect "the about box's window is named \"About $main_window_title\"" \
        about_box_named "About $main_window_title"
    key Return
    expect "Enter closes the about box" about_box_closed || return
    help_about || return
    expect "Help > About shows the box again" wait_until "$timeout" about_box_focused || return

    # With the box in front, a click on the main window's File menu title opens the menu.
    local -a main about
    read -ra main <<<"$(x_window_rect "$main_window")"
    read -ra about <<<"$(x_window_rect "$(about_box)")"
    local x=15 y=$(($(menu_bar_height) / 2))
    local sx=$((main[0] + x)) sy=$((main[1] + y))
    expect "the File menu's title is not hidden by the about box" \
        test "$sx" -lt "${about[0]}" -o "$sx" -ge $((about[0] + about[2])) -o "$sy" -lt "${about[1]}" \
        -o "$sy" -ge $((about[1] + about[3])) || return
    click_at "$x" "$y" && wait_until "$timeout" menu_open || return
    key x
    local status
    expect "File > Exit with the about box open ends the program" wait_until "$timeout" editor_exited || return
    wait "$editor_pid"
    status=$?
    editor_pid=
    expect "the program's exit status is 0 (it was $status)" test "$status" -eq 0
}

# Every entry below FOLDER, as paths relative to it, one a line, sorted.
entries_below() {
    (cd "$1" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)
}

# FOLDER holds exactly ENTRY..., and says what it holds when it does not.
holds_only() {
    local folder=$1 found expected
    shift
    found=$(entries_below "$folder")
    expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
    [ "$found" = "$expected" ] && return 0
    echo "       $folder holds:"
    printf '%s\n' "$found" | sed 's/^/         /'
    return 1
}

# The font library's cache below HOME, one entry a line: fontconfig writes it into XDG_CACHE_HOME
# wherever the system's cache does not cover every font folder, so it is the font library's, not the
# program's. Only .cache and .cache/fontconfig themselves and the files in there that fontconfig's
# names and contents mark as its own count; any other file there is still the program's.
fontconfig_cache_below() {
    local folder="$1/.cache/fontconfig" file name
    [ -d "$folder" ] || return 0
    printf '%s\n' .cache .cache/fontconfig
    for file in "$folder"/*; do
        name=${file##*/}
        [ -f "$file" ] && [ ! -L "$file" ] || continue
        if [ "$name" = CACHEDIR.TAG ]; then
            [ "$(head -n 1 "$file")" = "Signature: 8a477f597d28d172789f06886806bc55" ] || continue
        else
            # HASH-ARCH.cache-VERSION, which begins with fontconfig's magic number in either byte order.
            [[ $name =~ ^[0-9a-f]{32}-[a-z0-9]+\.cache-[0-9]+$ ]] || continue
            case $(od -An -tx1 -N4 "$file" | tr -d ' \n') in
                04fc02fc | fc02fc04) ;;
                *) continue ;;
            esac
        fi
        echo ".cache/fontconfig/$name"
    done
}

# A new user's first run, with a home folder that holds nothing but a save state: Load it, Save, open
# the about box, Exit. The program keeps nothing between runs, so afterwards the home folder holds the
# save state and nothing else: no settings of the program's, nor of Qt's file dialog's (the font
# library's cache aside).
flow_keeps_nothing_in_home() {
    local home="$work/new user" file
    if [ "${E2E_WINE:-}" = 1 ]; then
        # Wine itself keeps caches of its own in the home folder (its OpenGL's shaders), so what is
        # left there says nothing of the program's.
        echo "skip - the home folder is wine's too, which keeps its own caches there"
        return 0
    fi
    mkdir -p "$home"
    file="$home/tarkanis.zs1"
    fresh_save_state "$file"
    expected_file "$work/original.zst" "$work/new-user-saved.zst" "${original_fields[@]}" CurrentPPower=0 MaxAPower=0

    expect "the editor starts with a home folder that holds only a save state" start_editor HOME="$home" \
        XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
        XDG_STATE_HOME="$home/.local/state" || return
    expect "the file loads" load_path "$file" || return
    save_and_compare "$file" "$work/new-user-saved.zst" "Save writes the loaded values" || return
    help_about || return
    expect "Help > About shows the about box" wait_until "$timeout" about_box_focused || return
    key Return
    expect "Enter closes the about box" about_box_closed || return
    exit_and_expect_status_0 || return
    local fontconfig
    mapfile -t fontconfig < <(fontconfig_cache_below "$home")
    if [ ${#fontconfig[@]} -gt 0 ]; then
        echo "note - the font library's cache is not the program's: ${fontconfig[*]}"
    fi
    expect "the home folder holds the save state and nothing else" holds_only "$home" tarkanis.zs1 "${fontconfig[@]}"
}

# The desktop's large-text setting: a font half as large again. The window grows to fit it, and the
# clicks, which take their positions from the window's size, still land in the boxes.
flow_large_font() {
    local file="$work/large font.zst" width
    fresh_save_state "$file"
    expected_file "$work/original.zst" "$work/large-font-expected.zst" "${original_fields[@]}" CurrentPPower=0 \
        MaxAPower=0 Lives=9 CurrentAPower=77 MaxBossPower=1234

    expect "the editor starts with a 1.5 times larger font" start_editor QT_FONT_DPI=144 || return
    read -r width _ <<<"$(main_window_size)"
    expect "the main window is drawn larger for it (it is $width pixels wide)" test "$width" -ge $((481 * 3 / 2)) || return
    expect "each frame's lower edge is drawn at that size too" frames_whole
    expect "the file loads" load_path "$file" || return
    type_into txtLives 9 && type_into txtCurrentAPower 77 && type_into txtMaxBossPower 1234 || return
    save_and_compare "$file" "$work/large-font-expected.zst" "values typed by clicking into the boxes are saved" || return
    help_about || return
    expect "Help > About shows the about box" wait_until "$timeout" about_box_focused || return
    expect "the larger about box is centred on the screen" about_box_centred
    key Return
    expect "Enter closes the about box" about_box_closed || return
    exit_and_expect_status_0
}

# --- Run ------------------------------------------------------------------------------------------

work=$(mktemp -d "${TMPDIR:-/tmp}/tarkanis-e2e.XXXXXX")
cleanup() {
    stop_process "$editor_pid"
    x_session_stop
    rm -rf "$work"
}
trap cleanup EXIT

make_pattern_file "$work/original.zst" 10240
for pair in "${original_fields[@]}"; do
    set_field "$work/original.zst" "${pair%%=*}" "${pair#*=}"
done
# The dialog starts in the working directory; keep it small and ours.
cd "$work" || exit 2

# The X session of the tests' fixture, when there is one; otherwise one of its own.
if [ -n "${E2E_X_SESSION:-}" ]; then
    if ! x_session_join "$E2E_X_SESSION" || ! x_window_manager_start; then
        echo "0 passed, 1 failed: no X session with a window manager in $E2E_X_SESSION"
        exit 1
    fi
elif ! x_session_start --window-manager; then
    echo "0 passed, 1 failed"
    exit 1
fi
echo "# X display $DISPLAY, editor $editor"

for flow in ${E2E_FLOWS:-first_load_cancelled round_trip typing_limits refused_saves about_and_exit \
    keeps_nothing_in_home large_font}; do
    echo "# $flow"
    failed_before=$failed
    if ! "flow_$flow"; then
        if [ "$failed" -eq "$failed_before" ]; then
            failed=$((failed + 1))
            echo "FAIL - $flow: a step did not complete (see above)"
        fi
        abandon_editor "$flow"
    fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
