#!/usr/bin/env bash
# The real program on Wayland: a private weston (headless backend) and a
# private D-Bus session with its accessibility bus. A click is a press of the
# button through AT-SPI, as a screen reader or a switch device gives it, since
# weston's headless backend has no input devices to drive. Afterwards
# "daten.dat" is checked byte by byte.
#
# usage: presses.sh PROGRAM STOCK_BEFORE CLICK ENDING STOCK_AFTER
#   STOCK_BEFORE, STOCK_AFTER  the stock file in the words of scripts/stock-file.sh,
#                              as "20 20"; STOCK_BEFORE "" for none
#   CLICK                      "" or crate: "1 Kiste gekauft" on a first run, which shows 20
#   ENDING                     compositor (weston is stopped) or a signal: TERM, HUP, INT
#
# Exit status 77 (skipped) when weston cannot start here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/headless.sh"
source "$here/../../scripts/stock-file.sh"
source "$here/wayland-session.sh"
wayland_private_bus "$0" "$@"

program=$(realpath "$1") stock_before=$2 click=$3 ending=$4 stock_after=$5

trap wayland_cleanup EXIT
wayland_begin "$XDG_RUNTIME_DIR"

make_stock_file "$work/daten.dat" "$stock_before"
(cd "$work" && QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$wayland_socket \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$program") >"$program_log" 2>&1 &
program_pid=$!

case "$click" in
"") ;;
crate)
    /usr/bin/python3 "$here/../support/atspi-press.py" press flaschomat "1 Kiste gekauft" "Noch 20 Flaschen" \
        "$wayland_timeout" || fail "the press of \"1 Kiste gekauft\" was not handled"
    ;;
*) fail "unknown click '$click'" ;;
esac

expected=0
if [ "$ending" = compositor ]; then
    # Without a click nothing tells when the window is up; wait for it on the same bus.
    if [ -z "$click" ]; then
        /usr/bin/python3 "$here/../support/atspi-press.py" wait flaschomat "1 Kiste gekauft" \
            "$wayland_timeout" || fail "the window did not appear"
    fi
    weston_stop
    expected=1 # Qt ends the program so when the compositor has gone
else
    kill -"$ending" "$program_pid" || fail "could not send SIG$ending"
fi
wayland_expect_end "$expected" "$stock_after"
