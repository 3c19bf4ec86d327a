#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures the editor against bench/window/floor_window, a Qt program that shows a main window with
# the same File and Help menus and one label, side by side in one run, in a private X server:
#   1. the time from starting each program to the X server mapping its window, and each one's peak
#      memory (no window manager, so that nothing else decides when a window is mapped);
#   2. the system calls that one Load and one Save make on the save-state file, traced with strace,
#      against the least the job needs (with openbox, to drive the editor by keyboard);
#   3. the cost of those calls on a 10 KiB file and on a 1 GiB sparse file, and the editor's peak
#      memory after loading and saving each;
#   4. two hex editors from Debian, okteta and ghex, started on the same two files, measured as in 1
#      (skipped with PEERS=0, or for a program that is not installed).
# A benchmark, not a test: it prints figures and fails only when it cannot measure. Every wait has a
# time limit, and every program it starts runs under timeout(1).
#
# Usage: bench/window_bench.sh [BUILD_DIR]   (default build-window-bench; configured by the benchmark preset)
# RUNS (default 11) start-ups of each program; REPEATS (default 5) loads and saves of each file;
# PEER_RUNS (default 5) start-ups of each peer on each file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build-window-bench}
runs=${RUNS:-11}
repeats=${REPEATS:-5}
peer_runs=${PEER_RUNS:-5}
peers=${PEERS:-1}
# No program the script starts may live longer than this, whatever goes wrong.
life=300

"$root/scripts/install-deps.sh" test
# The benchmark preset: the benchmarks are configured only beside the tests; of those, only the two
# programs are built, and the driver's facts of the main window.
# shellcheck source=scripts/lib/jobs.sh
source "$root/scripts/lib/jobs.sh"
(cd "$root" && cmake --preset benchmark -B "$build_dir") >/dev/null
cmake --build "$build_dir" --target tarkanis-editor floor_window e2e_facts >/dev/null
editor="$build_dir/app/tarkanis-editor"
floor="$build_dir/bench/window/floor_window"
export E2E_FACTS="$build_dir/e2e/facts.sh"
floor_title='^Floor window$'

# shellcheck source=../scripts/lib/x_session.sh
source "$root/scripts/lib/x_session.sh"
# shellcheck source=../scripts/lib/save_state_file.sh
source "$root/scripts/lib/save_state_file.sh"
# shellcheck source=../scripts/lib/editor_driver.sh
source "$root/scripts/lib/editor_driver.sh"
# shellcheck disable=SC2154 # set by the build's facts file
main_title="^$main_window_title\$"

work=$(mktemp -d "${TMPDIR:-/tmp}/tarkanis-window-bench.XXXXXX")
listener_pid=
cleanup() {
    if [ -n "$listener_pid" ]; then
        kill "$listener_pid" 2>/dev/null || true
    fi
    x_session_stop
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "window_bench: $*" >&2
    exit 1
}

# shellcheck source=../scripts/lib/start_up_measure.sh
source "$root/scripts/lib/start_up_measure.sh"

echo "Window and system calls: $(date -u +%Y-%m-%d), $(nproc) CPUs, $(uname -sr), Qt $(pkg-config --modversion Qt6Widgets 2>/dev/null || echo '?'), load average $(cut -d' ' -f1-3 /proc/loadavg)"

# --- 1. Start-up time and peak memory ----------------------------------------------------------------

x_session_start || fail "no X session"
editor_command=("$editor") floor_command=("$floor")
compare_start_ups 20 "$runs" floor_window "   (target at most 1.03)"
x_session_stop

# --- 2 and 3. System calls of Load and Save, on a small and a large file ------------------------------

small="$work/small.zst"
large="$work/large.zst"
make_sample_save_state "$small"
cp "$small" "$large"
truncate -s 1G "$large"

x_session_start --window-manager || fail "no X session with a window manager"
cd "$work"
timeout=60

# load_and_save FILE: File > Load of FILE, then File > Save, waiting until the file has been written.
load_and_save() {
    local before
    load_path "$1" || fail "loading $1 failed"
    before=$(mtime "$1")
    file_save || fail "the File menu did not open"
    wait_until "$timeout" file_changed_since "$1" "$before" || fail "saving $1 wrote nothing"
}

# Peak memory of a whole session that loads and saves the file once.
session_rss() {
    started "$editor"
    wait_until "$timeout" main_window_ready || fail "the editor did not start"
    load_and_save "$1"
    file_exit || fail "the File menu did not open"
    wait_process "$started_pid" "$timeout" || fail "the editor ended with a failure"
    tail -n 1 "$work/rss"
}
rss_small=$(session_rss "$small")
rss_large=$(session_rss "$large")

timeout -k 5 "$life" strace -f -ttt -T -y -e trace=file,desc -o "$work/strace" "$editor" >/dev/null 2>&1 &
tracer=$!
wait_until "$timeout" main_window_ready || fail "the editor did not start under strace"
# Alternating, so that neither file gains from coming later.
for ((i = 0; i < repeats; i++)); do
    load_and_save "$small"
    load_and_save "$large"
done
file_exit || fail "the File menu did not open"
wait_process "$tracer" "$timeout" || fail "the editor ended with a failure under strace"

# operations PATH: one line per Load or Save of the file, in order:
#   kind  own-calls  own-names  own-µs  bytes  other-calls  other-names
# "own" are the calls of the command's file access itself, on the editor's main thread from the stat
# before its open to its close; "other" are the calls on the same file that came before it since the
# previous command (the file dialog's). Names are syscall:count. A call that strace split around
# another thread's is joined again.
operations() {
    awk -v path="$1" '
        function names(list,    n, k, out) {
            out = ""
            n = split(list, parts, " ")
            delete count
            for (k = 1; k <= n; k++) if (parts[k] != "") count[parts[k]]++
            for (k in count) out = out (out == "" ? "" : ",") k ":" count[k]
            return out == "" ? "-" : out
        }
        {
            pid = $1
            call = $0
            sub(/^[0-9]+ +[0-9.]+ +/, "", call)
            if (call ~ / <unfinished \.\.\.>$/) {
                sub(/ <unfinished \.\.\.>$/, "", call)
                pending[pid] = call
                next
            }
            if (call ~ /^<\.\.\. [a-z0-9_]+ resumed>/) {
                if (!(pid in pending)) next
                sub(/^<\.\.\. [a-z0-9_]+ resumed>/, "", call)
                call = pending[pid] call
                delete pending[pid]
            }
            if (index(call, "\"" path "\"") == 0 && index(call, "<" path ">") == 0) next
            n++
            who[n] = pid
            name[n] = call
            sub(/\(.*/, "", name[n])
            fd_call[n] = (call ~ ("^[a-z0-9_]+\\([0-9]+<" path ">"))
            # A stat of the open descriptor, told apart from a stat of the name.
            if (fd_call[n] && name[n] == "newfstatat") name[n] = "newfstatat(fd)"
            took[n] = 0
            if (match(call, /<[0-9.]+>$/)) took[n] = substr(call, RSTART + 1, RLENGTH - 2)
            result[n] = call
            sub(/.*\) = /, "", result[n])
            sub(/ .*/, "", result[n])
            kind[n] = ""
            if (name[n] == "openat" && call ~ /O_NONBLOCK/) kind[n] = (call ~ /O_RDWR/) ? "save" : "load"
        }
        END {
            # Each open with O_NONBLOCK (the model opens its file so) marks one operation; the stat
            # before it by the same thread and all that thread does up to its close belong to it.
            ops = 0
            for (i = 1; i <= n; i++) {
                if (kind[i] == "") continue
                ops++
                opkind[ops] = kind[i]
                opened[ops] = i
                owner[i] = ops
                for (j = i - 1; j >= 1; j--) if (who[j] == who[i]) break
                if (j >= 1 && name[j] ~ /stat/ && !fd_call[j]) owner[j] = ops
                for (k = i + 1; k <= n; k++) {
                    if (who[k] != who[i]) continue
                    owner[k] = ops
                    if (name[k] == "close") break
                }
                i = k
            }
            # Any other call goes to the operation whose open comes next: the dialog of that Load.
            p = 1
            for (i = 1; i <= n; i++) {
                if (owner[i]) {
                    o = owner[i]
                    own[o] = own[o] " " name[i]
                    owncount[o]++
                    us[o] += took[i] * 1e6
                    if (name[i] ~ /^p(read|write)64$/) bytes[o] += result[i]
                    continue
                }
                while (p <= ops && opened[p] < i) p++
                if (p > ops) continue
                other[p] = other[p] " " name[i]
                othercount[p]++
            }
            for (o = 1; o <= ops; o++)
                printf "%s %d %s %.0f %d %d %s\n", opkind[o], owncount[o], names(own[o]), us[o], bytes[o] + 0,
                    othercount[o] + 0, names(other[o])
        }' "$work/strace"
}

operations "$small" >"$work/ops-small"
operations "$large" >"$work/ops-large"
for ops in "$work/ops-small" "$work/ops-large"; do
    if [ "$(grep -c '^load' "$ops")" -ne "$repeats" ] || [ "$(grep -c '^save' "$ops")" -ne "$repeats" ]; then
        fail "the trace does not show $repeats loads and saves of each file"
    fi
done

pretty() {
    tr ',' '\n' <<<"$1" | sort -t: -k2,2nr -k1,1 | awk -F: '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2 }'
}

echo
echo "System calls on the save-state file (strace -f; the first Load and Save of the 10 KiB file):"
read -r _ load_calls load_names _ load_bytes dialog_calls dialog_names <<<"$(grep '^load' "$work/ops-small" | head -n 1)"
read -r _ save_calls save_names _ save_bytes _ _ <<<"$(grep '^save' "$work/ops-small" | head -n 1)"
printf '  %-28s %3d  (%s)\n' "Load, the file dialog" "$dialog_calls" "$(pretty "$dialog_names")"
printf '  %-28s %3d  (%s), %d bytes read\n' "Load, reading the fields" "$load_calls" "$(pretty "$load_names")" "$load_bytes"
printf '  %-28s %3d  (openat 1, pread64 9, close 1); 3 with one read across the fields\n' "least for reading" 11
printf '  %-28s %3d  (%s), %d bytes read and written\n' "Save" "$save_calls" "$(pretty "$save_names")" "$save_bytes"
printf '  %-28s %3d  (openat 1, pwrite64 9, close 1)\n' "least for writing" 11

# The cost: calls, bytes and the time spent inside them, median over the repeats.
cost() {
    local file=$1 kind=$2 column=$3
    # shellcheck disable=SC2046 # one value a word
    median $(awk -v kind="$kind" -v c="$column" '$1 == kind { print $c }' "$file")
}
echo
echo "Cost of one Load and one Save, small file against 1 GiB sparse file (median of $repeats each):"
printf '  %-22s %14s %14s %8s\n' "" "10 KiB" "1 GiB sparse" ratio
for kind in load save; do
    for column in 2 5 4; do
        s=$(cost "$work/ops-small" "$kind" "$column")
        l=$(cost "$work/ops-large" "$kind" "$column")
        case $column in
            2) what="$kind: calls" unit= ;;
            5) what="$kind: bytes" unit= ;;
            4) what="$kind: µs in the calls" unit= ;;
        esac
        printf '  %-22s %14s %14s %8s\n' "$what" "$s$unit" "$l$unit" "$(ratio "$l" "$s")"
    done
done
printf '  %-22s %14s %14s %8s\n' "peak memory, session" "$(mib "$rss_small")" "$(mib "$rss_large")" \
    "$(ratio "$rss_large" "$rss_small")"
echo "(µs in the calls: the durations strace -T gives, summed over the command's calls; strace slows"
echo " every call, so they are larger than without it, alike for both files.)"

# --- 4. Peers: two hex editors from Debian on the same files -----------------------------------------

x_session_stop
[ "$peers" = 0 ] && exit 0
x_session_start || fail "no X session for the peers"
listen
echo
echo "Peers, started on each file (given on the command line), median of $peer_runs; measured as in 1."
echo "The editor takes no file at start: its start-up is the one above, its memory that of a session"
echo "that loads and saves the file (from 3)."
row() {
    printf '  %-8s %-14s %11s %9s %12s %9s\n' "$@"
}
row program file start-up "x editor" "peak memory" "x editor"
row editor "10 KiB" "$(ms "$editor_start_median")" 1.000 "$(mib "$rss_small")" 1.000
row editor "1 GiB sparse" "$(ms "$editor_start_median")" 1.000 "$(mib "$rss_large")" 1.000
for peer in okteta ghex; do
    if ! command -v "$peer" >/dev/null; then
        printf '  %-8s not installed\n' "$peer"
        continue
    fi
    for file in "$small" "$large"; do
        name=$(basename "$file")
        # Both peers name the window after the file first (xdotool cannot match the rest of their titles,
        # which are not Latin-1).
        title="^${name//./\\.}"
        # A warm-up start, not counted, so that the peer's libraries are in the file cache.
        measure_start 60 "$title" "$peer" "$file" >/dev/null || fail "$peer did not show $name"
        times=() rss=()
        for ((run = 0; run < peer_runs; run++)); do
            read -r t m <<<"$(measure_start 60 "$title" "$peer" "$file")" || fail "$peer did not show $name"
            times+=("$t") rss+=("$m")
        done
        pt=$(median "${times[@]}") pm=$(median "${rss[@]}")
        if [ "$file" = "$small" ]; then own=$rss_small what="10 KiB"; else own=$rss_large what="1 GiB sparse"; fi
        row "$peer" "$what" "$(ms "$pt")" "$(ratio "$pt" "$editor_start_median")" "$(mib "$pm")" "$(ratio "$pm" "$own")"
    done
done
stop_listening
