# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the end-to-end test, the screenshot script and the window benchmark: save-state files made
# byte by byte. Where each field lies and how wide it is (save_state_offset, save_state_width) comes
# from the file that the build writes from the tests' table of field places, which E2E_FACTS names.
# shellcheck source=/dev/null # written by the build
source "${E2E_FACTS:?names no facts file: the build writes e2e/facts.sh}"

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

# set_field FILE FIELD VALUE: the stored value, little-endian two's complement, in the field's width.
# shellcheck disable=SC2154 # both tables come from the facts file
set_field() {
    local file=$1 field=$2 value=$3 bytes='' i
    for ((i = 0; i < ${save_state_width[$field]}; i++)); do
        printf -v bytes '%s\\x%02x' "$bytes" $(((value >> (8 * i)) & 0xff))
    done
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
