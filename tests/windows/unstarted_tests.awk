# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads ctest's LastTest.log and prints, one a line, each failed test that wine never started: its
# output holds wine's own words for it ("wine client error"), or it printed nothing (but the line by
# which wine_run.sh says a Qt Test wrote no report) and ended within half a second.
/^[0-9]+\/[0-9]+ Test: / { name = $3; output = ""; reading = 0; next }
/^Output:$/ { reading = 1; getline; next }
/^<end of output>$/ { reading = 0; next }
reading { output = output $0 "\n"; next }
/^Test time = / { seconds = $4 }
/^Test Failed\.$/ {
    quiet = output
    gsub(/[^\n]* wrote no report \(exit status [0-9]+\)\n/, "", quiet)
    gsub(/[ \t\n]/, "", quiet)
    if (output ~ /wine client error/ || (quiet == "" && seconds < 0.5)) print name
}
