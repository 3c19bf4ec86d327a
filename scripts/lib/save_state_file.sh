# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the end-to-end test and the screenshot script: save-state files made byte by byte.

# Where each field lies, counted from 0; all are two bytes wide but Lives.
declare -A save_state_offset=([Score]=6433 [MaxScore]=6437 [CurrentPPower]=7223 [MaxPPower]=7225 [Lives]=7279
    [CurrentAPower]=7351 [MaxAPower]=7353 [BossPower]=9911 [MaxBossPower]=9913)

# A file of SIZE bytes running through every byte value, so that a stray write anywhere shows.
make_pattern_file() {
    local file=$1 size=$2 i hex run=
    for i in {0..255}; do
        printf -v hex '%02x' "$i"
        run+="\\x$hex"
    done
    : >"$file"
    for ((i = 0; i < (size + 255) / 256; i++)); do
        # shellcheck disable=SC2059 # the escapes are the bytes
        printf "$run" >>"$file"
    done
    truncate -s "$size" "$file"
}

# set_field FILE FIELD VALUE: the stored value, little-endian two's complement, one byte for Lives.
set_field() {
    local file=$1 field=$2 value=$3 bytes
    if [ "$field" = Lives ]; then
        printf -v bytes '\\x%02x' $((value & 0xff))
    else
        printf -v bytes '\\x%02x\\x%02x' $((value & 0xff)) $(((value >> 8) & 0xff))
    fi
    # shellcheck disable=SC2059 # the escapes are the bytes
    printf "$bytes" | dd of="$file" bs=1 seek="${save_state_offset[$field]}" conv=notrunc status=none
}

# expected_file BASE OUT FIELD=VALUE...: BASE with the given fields set.
expected_file() {
    local base=$1 out=$2 pair
    shift 2
    cp "$base" "$out"
    for pair in "$@"; do
        set_field "$out" "${pair%%=*}" "${pair#*=}"
    done
}

# make_sample_save_state FILE: a 10 KiB save state with a plausible value in every field.
make_sample_save_state() {
    local pattern="$1.pattern"
    make_pattern_file "$pattern" 10240
    expected_file "$pattern" "$1" Score=1234 MaxScore=5000 CurrentPPower=12 MaxPPower=20 Lives=3 CurrentAPower=8 \
        MaxAPower=16 BossPower=150 MaxBossPower=300
    rm -f "$pattern"
}
