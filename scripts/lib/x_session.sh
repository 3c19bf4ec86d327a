# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the end-to-end test, the screenshot script and the window benchmark: a private X server
# on a display number of its own, an optional window manager, a clean environment for the programs
# started in it, and waits that poll for a condition until a deadline.
#
# Needs Xvfb, xdotool, xprop and xwininfo (x11-utils); openbox for the window manager.

# shellcheck source=scripts/lib/processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

# x_session_start [--window-manager]: starts Xvfb, exports DISPLAY and a private HOME and XDG
# directories, and with --window-manager starts openbox and waits until it manages the screen. Sets
# X_SESSION_DIR, X_SERVER_PID and X_WM_PID. x_session_stop undoes it all.
# The display is the first free one: the server itself picks it with -displayfd, so sessions running
# side by side never share one. With X_SESSION_DISPLAY=N in the environment (on a machine shared with
# other people's X servers) it is the first free one from :N on, tried one by one, for the same reason.
x_session_start() {
    local with_wm=false first number
    [ "${1:-}" = "--window-manager" ] && with_wm=true

    X_SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tarkanis-x.XXXXXX")
    X_SERVER_PID=
    X_WM_PID=
    first=${X_SESSION_DISPLAY:-}
    first=${first#:}
    if [ -z "$first" ]; then
        x_server_start || return 1
    elif [[ ! $first =~ ^[0-9]+$ ]]; then
        echo "X_SESSION_DISPLAY is not a display number: $X_SESSION_DISPLAY" >&2
        return 1
    else
        for ((number = 10#$first; ; number++)); do
            x_server_start ":$number" && break
            if ((number == 10#$first + 63)); then
                echo "No display from :$first to :$number is free" >&2
                return 1
            fi
        done
    fi
    # Whatever stops the run, the server and its folder go with it.
    stop_with_run "$X_SERVER_PID" rm -rf "$X_SESSION_DIR"
    mkdir -p "$X_SESSION_DIR/home/.config" "$X_SESSION_DIR/home/.cache" "$X_SESSION_DIR/home/.local/share"
    mkdir -m 700 "$X_SESSION_DIR/runtime"
    x_session_environment
    if $with_wm; then
        x_window_manager_start
    fi
}

# x_window_manager_start: starts openbox in the session and waits until it takes on windows; sets
# X_WM_PID. x_session_stop ends it, in a session that this shell joined too.
x_window_manager_start() {
    openbox --sm-disable >"$X_SESSION_DIR/openbox.log" 2>&1 &
    X_WM_PID=$!
    if ! wait_until 20 x_window_manager_running; then
        echo "openbox did not start; its log:" >&2
        cat "$X_SESSION_DIR/openbox.log" >&2
        return 1
    fi
    # openbox says it manages the screen before its start-up is over (and the root window may still
    # name the one that an earlier run in this session stopped), and a window that asks to be shown in
    # that moment is never shown (a loaded build machine shows it). A probe window, tried again until
    # openbox manages it, tells that its start-up is over.
    if ! wait_until 60 x_probe_window_managed; then
        echo "openbox managed no probe window within 60 s; its log:" >&2
        cat "$X_SESSION_DIR/openbox.log" >&2
        return 1
    fi
}

x_probe_window_managed() {
    local probe_pid managed=1
    xmessage -title tarkanis-probe -timeout 10 "window manager probe" >/dev/null 2>&1 &
    probe_pid=$!
    wait_until 5 x_window_exists '^tarkanis-probe$' \
        && wait_until 5 x_window_managed "$(x_window_named '^tarkanis-probe$')" && managed=0
    stop_process "$probe_pid"
    wait_until 5 x_window_gone '^tarkanis-probe$' || managed=1
    return "$managed"
}

# A window manager sets WM_STATE on each window it has taken on; a window that maps itself alone,
# with no window manager at work, has none.
x_window_managed() {
    xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Normal'
}

# x_session_save FILE: what another shell needs to join this session (x_session_join) or to end it
# (x_session_stop): the session's folder and its processes.
x_session_save() {
    declare -p X_SESSION_DIR X_SERVER_PID X_WM_PID | sed 's/^declare --/declare -g/' >"$1"
}

# x_session_join FILE [--owner]: joins the session that x_session_save described in FILE, with its
# display and environment. x_session_stop then ends only the window manager this shell started in it,
# unless --owner says this shell is to end the session.
x_session_join() {
    # shellcheck source=/dev/null # written by x_session_save
    source "$1" || return 1
    [ "${2:-}" = --owner ] || X_SESSION_JOINED=true
    x_session_environment
}

# The display and the environment of the session in X_SESSION_DIR, for the programs started in it.
x_session_environment() {
    DISPLAY=":$(tr -d '[:space:]' <"$X_SESSION_DIR/display")"
    export DISPLAY

    # Nothing of the user's desktop leaks in: no settings, no other platform theme or file dialog,
    # no Wayland, and a session bus address where no bus listens (left unset, libdbus would try to
    # start a bus of its own).
    export HOME="$X_SESSION_DIR/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
    export XDG_RUNTIME_DIR="$X_SESSION_DIR/runtime"
    unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION
    unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_STYLE_OVERRIDE
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$X_SESSION_DIR/no-bus"
    export QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=generic LANG=C.UTF-8 LC_ALL=C.UTF-8
    # A sanitizer build under X: libxkbcommon-x11 copies the keymap's names with strndup from buffers
    # that are not NUL-terminated, which ASan's strict string checks report in that library.
    if [ -n "${ASAN_OPTIONS:-}" ]; then
        export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
    fi
}

# x_server_start [:N]: one try at starting Xvfb, on display N or else the first free one; fails
# (with the server's log shown unless a display was named) when the server ends before it listens.
x_server_start() {
    : >"$X_SESSION_DIR/display"
    Xvfb "$@" -displayfd 3 -screen 0 "${X_SCREEN_SIZE:-1280x800}x24" -nolisten tcp -noreset \
        3>"$X_SESSION_DIR/display" >"$X_SESSION_DIR/xvfb.log" 2>&1 &
    X_SERVER_PID=$!
    if wait_until 20 x_server_settled && [ -s "$X_SESSION_DIR/display" ]; then
        return 0
    fi
    stop_process "$X_SERVER_PID" 0
    X_SERVER_PID=
    # A named display that is taken is the normal case of a shared machine: the caller tries the next.
    if [ $# -eq 0 ]; then
        echo "Xvfb did not start; its log:" >&2
        cat "$X_SESSION_DIR/xvfb.log" >&2
    fi
    return 1
}

# The server has told its display number, or has ended.
x_server_settled() {
    [ -s "$X_SESSION_DIR/display" ] || process_gone "$X_SERVER_PID"
}

x_window_manager_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

x_session_stop() {
    stop_process "${X_WM_PID:-}"
    if [ "${X_SESSION_JOINED:-}" != true ]; then
        stop_process "${X_SERVER_PID:-}"
        [ -n "${X_SESSION_DIR:-}" ] && rm -rf "$X_SESSION_DIR"
    fi
    X_WM_PID=
    X_SERVER_PID=
    X_SESSION_DIR=
    X_SESSION_JOINED=
}

# The first visible top-level window whose title matches the extended regular expression.
x_window_named() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

x_window_exists() {
    [ -n "$(x_window_named "$1")" ]
}

x_window_gone() {
    [ -z "$(x_window_named "$1")" ]
}

x_focused_window() {
    xdotool getwindowfocus 2>/dev/null
}

x_window_focused() {
    [ -n "$1" ] && [ "$(x_focused_window)" = "$1" ]
}

# "LEFT TOP WIDTH HEIGHT" of a window on the screen, from the server (xdotool's own geometry is off by
# the frame under a reparenting window manager).
x_window_rect() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF }
        /^ *Height:/ { h = $NF }
        END { if (w != "") print x, y, w, h }'
}

# Visible windows of the given WM_CLASS whose _NET_WM_WINDOW_TYPE lists the given type (UTILITY, ...).
x_windows_of_type() {
    local class=$1 type=$2 window
    for window in $(xdotool search --onlyvisible --class "^$class\$" 2>/dev/null); do
        if xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "_NET_WM_WINDOW_TYPE_$type"; then
            echo "$window"
        fi
    done
}

# Visible override-redirect windows of the class: the popups Qt shows for an open menu.
x_popups_of_class() {
    local class=$1 window
    for window in $(xdotool search --onlyvisible --class "^$class\$" 2>/dev/null); do
        if xwininfo -id "$window" 2>/dev/null | grep -q 'Override Redirect State: yes'; then
            echo "$window"
        fi
    done
}
