#!/usr/bin/env bash
# A key held down acts once, with the repeats as a real X server makes them: the
# program runs on a private Xvfb under a window manager, the server repeats the
# held key (xset r rate 300 30), and the machine is busy beside it, so that Qt
# sees the repeats as they come on a loaded desktop. Without XKB's detectable
# auto-repeat (E2E_PROGRAM_PRELOAD naming a shim that turns the program's
# request for it into nothing) part of them come as a plain release and press.
# Keys go down and up through XTest; the server does the repeating. After each
# hold "daten.dat" must hold exactly one action more.
#
# usage: held-keys.sh PROGRAM XWINDOW
set -euo pipefail
here=$(dirname "$0")
source "$here/../../scripts/headless.sh"
source "$here/../../scripts/stock-file.sh"
source "$here/session.sh"

hold_seconds=2
busy_loops=2
repeat_delay_ms=300
repeat_rate_hz=30

busy_pids=()
cleanup() {
    local pid
    for pid in ${busy_pids[@]+"${busy_pids[@]}"}; do end_child "$pid"; done
    # A key left down would go on repeating into the next step.
    [ -z "${DISPLAY:-}" ] || xdotool keyup Return space 2>/dev/null || true
    session_cleanup
}
trap cleanup EXIT

for tool in openbox xset; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh test)"
done

session_begin "$1" "$2"
session_window_manager

xset r on
xset r rate "$repeat_delay_ms" "$repeat_rate_hz"
xset q | grep -q "auto repeat delay:  *$repeat_delay_ms  *repeat rate:  *$repeat_rate_hz" ||
    fail "the X server did not take the repeat rate: $(xset q | grep 'repeat delay')"

for ((i = 0; i < busy_loops; i++)); do
    bash -c 'while :; do :; done' &
    busy_pids+=("$!")
done

# hold KEY: KEY down for hold_seconds, then up, and every event handled.
hold() {
    echo "hold: $1 for $hold_seconds s"
    xdotool keydown "$1" || fail "xdotool could not press $1"
    sleep "$hold_seconds"
    xdotool keyup "$1" || fail "xdotool could not release $1"
    session_sync
}

# tap KEY: KEY pressed and released at once.
tap() {
    xdotool key "$1" || fail "xdotool could not press $1"
    session_sync
}

# xdotool's search ignores case, and the main window is "FLASCHOMAT".
warning_shown() {
    local window
    for window in $(xdotool search --onlyvisible --name "^$session_error_box_title\$" 2>/dev/null); do
        [ "$(xdotool getwindowname "$window")" != "$session_error_box_title" ] || return 0
    done
    return 1
}

# The focus starts on "1 Kiste gekauft"; Tab leads on to "1 Flasche entnommen".
make_stock_file "$session_dir/daten.dat" "30 40"
session_start_program
session_sync

hold Return
session_expect_stock "50 50"
hold space
session_expect_stock "70 70"

tap Tab
hold Return
session_expect_stock "69 70"
hold space
session_expect_stock "68 70"
session_end TERM
session_expect_stock "68 70"

# The take that opens the last crate shows the warning; a key held to dismiss it
# closes it and takes nothing more.
make_stock_file "$session_dir/daten.dat" "20 20"
session_start_program
session_sync
tap Tab
tap space
wait_until "$session_timeout" warning_shown || fail "the last-crate warning did not appear"
session_sync
hold Return
wait_until 10 eval '! warning_shown' || fail "the held key did not close the warning"
session_expect_stock "19 20"
hold space
session_expect_stock "18 20"
session_end TERM
session_expect_stock "18 20"

echo "ok: every key held under the server's own repeat acted once"
