#!/usr/bin/env bash
# Two presses sent faster than a person can press, as a macro tool, voice control or switch
# access sends them: Return twice through XTest with no pause between, often within the same
# millisecond of the X server's clock, to "1 Kiste gekauft". Under the server's detectable repeat,
# which the program asks for, each press counts, every time.
#
# usage: quick-presses.sh PROGRAM XWINDOW
set -euo pipefail
here=$(dirname "$0")
source "$here/../../scripts/headless.sh"
source "$here/../../scripts/stock-file.sh"
source "$here/session.sh"

rounds=10

cleanup() {
    [ -z "${DISPLAY:-}" ] || xdotool keyup Return 2>/dev/null || true
    session_cleanup
}
trap cleanup EXIT

session_begin "$1" "$2"
session_window_manager
xset r on

# The focus starts on "1 Kiste gekauft".
make_stock_file "$session_dir/daten.dat" "30 40"
session_start_program
session_sync
for ((round = 1; round <= rounds; round++)); do
    xdotool key --delay 0 Return Return || fail "xdotool could not press Return"
    session_sync
done
bottles=$((30 + rounds * 2 * 20))
session_expect_stock "$bottles $bottles"
session_end TERM
echo "ok: $rounds pairs of Return sent with no pause counted $((rounds * 2)) crates"
