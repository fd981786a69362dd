#!/usr/bin/env bash
# The real program on Wayland, maximized by the compositor although it offers no
# maximize: a preloaded library asks for it as the maximize button of Qt's
# title bar does. The program must take the size, keep running, and count a
# later press (through AT-SPI, as in presses.sh); SIGTERM then ends it with
# status 0 and the count saved.
#
# usage: maximized.sh PROGRAM SHIM
#
# Exit status 77 (skipped) when weston cannot start here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/headless.sh"
source "$here/../../scripts/stock-file.sh"
source "$here/wayland-session.sh"
wayland_private_bus "$0" "$@"

program=$(realpath "$1") shim=$(realpath "$2")

trap wayland_cleanup EXIT
wayland_begin "$XDG_RUNTIME_DIR"

(cd "$work" && QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$wayland_socket \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LD_PRELOAD=$shim exec "$program") >"$program_log" 2>&1 &
program_pid=$!

maximized() {
    grep -q '^maximized to ' "$program_log"
}
wait_until "$wayland_timeout" ready_or_ended "$program_pid" maximized
process_ended "$program_pid" && fail "the program ended when the compositor maximized its window"
maximized || fail "the window was not maximized within $wayland_timeout s"

/usr/bin/python3 "$here/../support/atspi-press.py" press flaschomat "1 Kiste gekauft" "Noch 20 Flaschen" \
    "$wayland_timeout" || fail "the press of \"1 Kiste gekauft\" was not handled"
kill -TERM "$program_pid" || fail "could not send SIGTERM"
wayland_expect_end 0 "20 20"
grep '^maximized to ' "$program_log"
