#!/usr/bin/env bash
# The real program as a user meets it: started in an empty directory, its
# buttons clicked with the mouse, then closed or sent a signal; afterwards
# "daten.dat" is checked byte by byte.
#
# usage: clicks.sh PROGRAM XWINDOW STOCK_BEFORE CLICKS ENDING STOCK_AFTER
#   STOCK_BEFORE, STOCK_AFTER  the stock file in the words of scripts/stock-file.sh,
#                              as "7 27"; STOCK_BEFORE "" for none
#   CLICKS                     words: crate ("1 Kiste gekauft"), bottle ("1 Flasche entnommen");
#                              a leading error-box: the start shows one, which is closed first;
#                              a leading reader-lock: another program holds daten.dat locked for
#                              reading (a classic fcntl lock) from the start until the end
#   ENDING                     close (WM_DELETE_WINDOW), close-unsaved (the same, then
#                              "Ohne Speichern beenden" in the error box of the failed
#                              save), display (the X server is ended) or a signal:
#                              KILL, TERM, HUP, INT
set -euo pipefail
here=$(dirname "$0")
source "$here/../../scripts/headless.sh"
source "$here/../../scripts/stock-file.sh"
source "$here/session.sh"

program=$1 xwindow=$2 stock_before=$3 clicks=$4 ending=$5 stock_after=$6

# Centres of "1 Kiste gekauft" (72, 72, 153 x 25) and "1 Flasche entnommen" (72, 112, 153 x 25).
crate_x=148 crate_y=84
bottle_x=148 bottle_y=124

reader_pid=
end_reader() {
    if [ -n "$reader_pid" ]; then
        kill "$reader_pid" 2>/dev/null || true
        wait "$reader_pid" 2>/dev/null || true
        reader_pid=
    fi
}
trap 'end_reader; session_cleanup' EXIT
session_begin "$program" "$xwindow"
make_stock_file "$session_dir/daten.dat" "$stock_before"
start_with=
if [[ "$clicks" == error-box* ]]; then
    start_with=error-box
    clicks=${clicks#error-box}
fi
if [[ "$clicks" == reader-lock* ]]; then
    clicks=${clicks#reader-lock}
    coproc reader {
        exec python3 -c 'import fcntl, sys, time
stock = open(sys.argv[1], "rb")
fcntl.lockf(stock, fcntl.LOCK_SH)
print("locked", flush=True)
time.sleep(600)' "$session_dir/daten.dat"
    }
    reader_pid=$reader_PID
    read -r -t 10 ready <&"${reader[0]}" || fail "the reader did not lock daten.dat"
    [ "$ready" = locked ] || fail "the reader said '$ready'"
fi
session_start_program "$start_with"

read -ra click_list <<<"$clicks"
for click in "${click_list[@]}"; do
    case "$click" in
    crate) session_click "$crate_x" "$crate_y" ;;
    bottle) session_click "$bottle_x" "$bottle_y" ;;
    *) fail "unknown click '$click'" ;;
    esac
done

session_end "$ending"
end_reader
session_expect_stock "$stock_after"
echo "ok: clicks [$clicks], ended by $ending, daten.dat [$stock_after]"
