# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the window benchmarks (bench/window_bench.sh, bench/windows_start_bench.sh): starting a
# program and measuring the time to its window's first map notice and its peak memory, and printing
# the figures. The caller defines `work` (a folder of its own), `life` (the longest any program may
# run, in seconds) and `fail MESSAGE`, and has sourced scripts/lib/x_session.sh.

# started COMMAND...: runs COMMAND in the background under /usr/bin/time (its peak memory goes to
# $work/rss) and timeout; sets started_pid.
started() {
    timeout -k 5 "$life" /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 &
    started_pid=$!
}

median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'
}

ms() {
    awk -v us="$1" 'BEGIN { printf "%.1f ms", us / 1000 }'
}

mib() {
    awk -v kib="$1" 'BEGIN { printf "%.1f MiB", kib / 1024 }'
}

fastest() {
    printf '%s\n' "$@" | sort -n | head -n 1
}

slowest() {
    printf '%s\n' "$@" | sort -n | tail -n 1
}

# One row of the report: LABEL, the MEDIAN of the RUNS and the fastest and slowest of them, each shown
# by FORMAT (ms or mib).
report_row() {
    local label=$1 format=$2 median=$3
    shift 3
    printf '  %-12s %10s   (fastest %s, slowest %s)\n' "$label" "$("$format" "$median")" \
        "$("$format" "$(fastest "$@")")" "$("$format" "$(slowest "$@")")"
}

maps="$work/maps"
# listen: one line per window that the server maps on the screen, stamped as the notice arrives.
listen() {
    : >"$maps"
    stdbuf -oL xev -root -event substructure 2>/dev/null | while IFS= read -r line; do
        case $line in MapNotify*) echo "${EPOCHREALTIME//[!0-9]/}" ;; esac
    done >"$maps" &
    listener_pid=$!
}

stop_listening() {
    kill "$listener_pid" 2>/dev/null || true
    listener_pid=
}

maps_beyond() {
    [ "$(wc -l <"$maps")" -gt "$1" ]
}

# A grab of the window that is the same as one of the last three: it has been drawn, and nothing
# changes but a blinking cursor (the peers' hex views have one).
window_drawn() {
    local window now
    window=$(x_window_named "$1")
    [ -n "$window" ] || return 1
    now=$(import -window "$window" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1)
    case " ${recent_grabs[*]} " in *" $now "*) return 0 ;; esac
    recent_grabs+=("$now")
    ((${#recent_grabs[@]} <= 3)) || recent_grabs=("${recent_grabs[@]:1}")
    return 1
}

# Its memory has grown by no more than 1 % over the last ten polls (about a third of a second): a
# program that reads its file after showing the window (ghex does) has finished reading it.
memory_settled() {
    local now
    now=$(awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
    [ -n "$now" ] || return 1
    if [ "$now" -gt $((settled_top + settled_top / 100)) ]; then
        settled_top=$now settled_polls=0
        return 1
    fi
    settled_polls=$((settled_polls + 1))
    [ "$settled_polls" -ge 10 ]
}

# measure_start SECONDS TITLE COMMAND...: prints the microseconds from exec to the first map notice,
# and the peak resident set size in KiB, measured once the window titled TITLE has been drawn and
# the program's memory has stopped growing.
measure_start() {
    local limit=$1 title=$2 before started_at shown window pid
    shift 2
    before=$(wc -l <"$maps")
    recent_grabs=()
    started_at=$(now_us)
    started "$@"
    wait_until "$limit" maps_beyond "$before" || { stop_process "$started_pid"; return 1; }
    shown=$(sed -n "$((before + 1))p" "$maps")
    wait_until "$limit" window_drawn "$title" || { stop_process "$started_pid"; return 1; }
    window=$(x_window_named "$title")
    pid=$(xdotool getwindowpid "$window")
    settled_top=0 settled_polls=0
    wait_until "$limit" memory_settled "$pid" || true
    kill "$pid"
    wait_process "$started_pid" 10 || true
    echo "$((shown - started_at)) $(tail -n 1 "$work/rss")"
}

# compare_start_ups LIMIT RUNS FLOOR_NAME RATIO_NOTE: measures the program `editor_command` starts (its
# window titled `main_title`) against the floor that `floor_command` starts (titled `floor_title`,
# given the editor's window size as its last argument), RUNS times each, taking turns, after warm-ups;
# each wait is at most LIMIT seconds. Prints the medians, the fastest and slowest, and the ratios, each
# ratio followed by RATIO_NOTE, and leaves the editor's median start-up in microseconds in
# editor_start_median, for the caller's later comparisons. Needs the X session; listens to it while it
# measures.
compare_start_ups() {
    local limit=$1 runs=$2 floor_name=$3 note=$4 attempt run t m shown_window editor_width editor_height
    listen
    # The first start-ups warm the file cache; they also show that the listener hears the server.
    for attempt in 1 2 3; do
        measure_start "$limit" "$floor_title" "${floor_command[@]}" >/dev/null && break
        [ "$attempt" -lt 3 ] || fail "no map notice arrived for the floor window"
    done
    measure_start "$limit" "$main_title" "${editor_command[@]}" >/dev/null || fail "no map notice arrived for the editor"
    # The floor window is made as large as the editor's, which is only known once it has been shown.
    started "${editor_command[@]}"
    wait_until "$limit" x_window_exists "$main_title" || fail "the editor did not show its window"
    shown_window=$(x_window_named "$main_title")
    read -r _ _ editor_width editor_height <<<"$(x_window_rect "$shown_window")"
    kill "$(xdotool getwindowpid "$shown_window")"
    wait_process "$started_pid" 10 || true
    floor_size="${editor_width}x${editor_height}"

    local editor_times=() floor_times=() editor_rss=() floor_rss=()
    for ((run = 0; run < runs; run++)); do
        read -r t m <<<"$(measure_start "$limit" "$main_title" "${editor_command[@]}")" \
            || fail "the editor did not show its window"
        editor_times+=("$t") editor_rss+=("$m")
        read -r t m <<<"$(measure_start "$limit" "$floor_title" "${floor_command[@]}" "$floor_size")" \
            || fail "the floor window did not show"
        floor_times+=("$t") floor_rss+=("$m")
    done
    stop_listening

    local et ft em fm
    et=$(median "${editor_times[@]}") ft=$(median "${floor_times[@]}")
    editor_start_median=$et
    em=$(median "${editor_rss[@]}") fm=$(median "${floor_rss[@]}")
    echo
    echo "Start-up to the window mapped (MapNotify), median of $runs, alternating, no window manager;"
    echo "both windows $floor_size pixels:"
    report_row editor ms "$et" "${editor_times[@]}"
    report_row "$floor_name" ms "$ft" "${floor_times[@]}"
    printf '  %-12s %10s%s\n' ratio "$(ratio "$et" "$ft")" "$note"
    echo "Peak memory (maximum resident set size, window shown and drawn), median of $runs:"
    report_row editor mib "$em" "${editor_rss[@]}"
    report_row "$floor_name" mib "$fm" "${floor_rss[@]}"
    printf '  %-12s %10s%s\n' ratio "$(ratio "$em" "$fm")" "$note"
}
