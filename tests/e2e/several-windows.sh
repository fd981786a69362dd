#!/usr/bin/env bash
# Several copies of the real program on one "daten.dat", as a launcher clicked
# twice opens them: two windows take bottles in turn, one is killed, a third is
# started. Every click must count, and every window must show the stock as
# stored, also what another window saved. Clicks are presses through AT-SPI, as
# a screen reader gives them, since each window is told apart by its process;
# each window's count is read from its accessibility tree.
#
# usage: several-windows.sh PROGRAM
# Run under tests/window/with-accessibility.sh (a private Xvfb and buses).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/headless.sh"
source "$here/../../scripts/stock-file.sh"

program=$(realpath "$1")
timeout=30
work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do end_child "$pid"; done
    rm -rf "$work"
}
trap cleanup EXIT
fail_logs=()

# start_copy NAME: starts a copy in the shared folder, its pid in the variable NAME.
start_copy() {
    (cd "$work" && exec "$program") >"$work/$1.log" 2>&1 &
    printf -v "$1" '%s' "$!"
    pids+=("$!")
    fail_logs+=("$work/$1.log")
    /usr/bin/python3 "$here/../support/atspi-press.py" wait "pid:$!" "1 Flasche entnommen" \
        "$timeout" || fail "copy $1 did not show its window"
}

# take PID TEXT: "1 Flasche entnommen" in that copy, which then shows TEXT.
take() {
    /usr/bin/python3 "$here/../support/atspi-press.py" press "pid:$1" "1 Flasche entnommen" "$2" \
        "$timeout" || fail "copy $1 did not show \"$2\" after its take"
}

# shows PID TEXT: that copy shows TEXT without a click of its own.
shows() {
    /usr/bin/python3 "$here/../support/atspi-press.py" shows "pid:$1" "$2" "$timeout" ||
        fail "copy $1 does not show \"$2\""
}

make_stock_file "$work/daten.dat" "40 40"
start_copy first
start_copy second

take "$first" "Noch 39 Flaschen"
shows "$second" "Noch 39 Flaschen"
take "$second" "Noch 38 Flaschen"
shows "$first" "Noch 38 Flaschen"
take "$first" "Noch 37 Flaschen"
take "$second" "Noch 36 Flaschen"
shows "$first" "Noch 36 Flaschen"
expect_stock "$work/daten.dat" "36 40"

kill -KILL "$first"
expect_exit "$first" "$timeout" 137 "after SIGKILL"
start_copy third
shows "$third" "Noch 36 Flaschen"
take "$third" "Noch 35 Flaschen"
shows "$second" "Noch 35 Flaschen"
/usr/bin/python3 "$here/../support/atspi-press.py" press "pid:$second" "1 Kiste gekauft" \
    "Noch 55 Flaschen" "$timeout" || fail "the crate in the second copy was not handled"
shows "$third" "Noch 55 Flaschen"

for pid in "$second" "$third"; do
    kill -TERM "$pid"
    expect_exit "$pid" "$timeout" 0 "after SIGTERM"
done
expect_stock "$work/daten.dat" "55 55"
echo "ok: three copies on one stock file, every take counted and shown"
