#!/usr/bin/env bash
# The real program on Wayland: a private weston (headless backend) and a
# private D-Bus session with its accessibility bus. A click is a press of the
# button through AT-SPI, as a screen reader or a switch device gives it, since
# weston's headless backend has no input devices to drive. Afterwards
# "daten.dat" is checked byte by byte.
#
# usage: wayland.sh PROGRAM STOCK_BEFORE CLICK ENDING STOCK_AFTER
#   STOCK_BEFORE, STOCK_AFTER  the stock file as hex bytes; STOCK_BEFORE "" for none
#   CLICK                      "" or crate: "1 Kiste gekauft" on a first run, which shows 20
#   ENDING                     compositor (weston is stopped) or a signal: TERM, HUP, INT
#
# Exit status 77 (skipped) when weston cannot start here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The runtime directory is private and set before the bus starts: the services
# that the bus starts (the accessibility bus among them) put their sockets there,
# else in one place under the home directory that parallel runs would share.
if [ -z "${FLASCHOMAT_PRIVATE_BUS:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
    unset DISPLAY WAYLAND_DISPLAY
    FLASCHOMAT_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$here/../../scripts/headless.sh"
source "$here/session.sh"

program=$(realpath "$1") stock_before=$2 click=$3 ending=$4 stock_after=$5

cleanup() {
    session_cleanup
    weston_stop
    rm -rf "${runtime_dir:-}" "${weston_log:-}"
}
trap cleanup EXIT

session_dir=$(mktemp -d)
session_log=$(mktemp)
session_pid=
runtime_dir=$XDG_RUNTIME_DIR
weston_log=$(mktemp)

socket=flaschomat-$$
if ! weston_start "$socket" "$weston_log"; then
    echo "SKIP: weston cannot start here" >&2
    exit 77
fi

if [ -n "$stock_before" ]; then
    hex_to_file "$stock_before" "$session_dir/daten.dat"
fi
(cd "$session_dir" && QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$socket \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$program") >"$session_log" 2>&1 &
session_pid=$!

case "$click" in
"") ;;
crate)
    /usr/bin/python3 "$here/atspi-press.py" press flaschomat "1 Kiste gekauft" "Noch 20 Flaschen" \
        "$session_timeout" || fail "the press of \"1 Kiste gekauft\" was not handled"
    ;;
*) fail "unknown click '$click'" ;;
esac

expected=0
if [ "$ending" = compositor ]; then
    # Without a click nothing tells when the window is up; wait for it on the same bus.
    if [ -z "$click" ]; then
        /usr/bin/python3 "$here/atspi-press.py" wait flaschomat "1 Kiste gekauft" \
            "$session_timeout" || fail "the window did not appear"
    fi
    weston_stop
    expected=1 # Qt ends the program so when the compositor has gone
else
    kill -"$ending" "$session_pid" || fail "could not send SIG$ending"
fi
status=0
wait_for_exit "$session_pid" "$session_timeout" || status=$?
session_pid=
[ "$status" -eq "$expected" ] || fail "the program ended with status $status after '$ending'"

session_expect_stock "$stock_after"
echo "ok: Wayland, click [$click], ended by $ending, daten.dat [$stock_after]"
