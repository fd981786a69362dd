#!/usr/bin/env bash
# Runs Flaschomat once on weston's headless backend, with no X server, and
# closes its window the way the compositor does when the user closes it: an
# xdg_toplevel.close event, slipped in by a proxy between the two. Checks that
# the window runs natively with the desktop entry's app id and that the close
# saves the stock.
#
# With HELD_BACK_SHIM, that library is preloaded to hold Qt's Wayland event
# thread back after each wake-up, as a busy machine does, and the compositor
# pings the program during its clean-up. The program must then still end by
# itself, not by the deadline on Qt's clean-up.
#
# usage: weston.sh PROGRAM CLOSE_PROXY DESKTOP_ENTRY [HELD_BACK_SHIM]
set -euo pipefail
here=$(dirname "$0")
source "$here/../../scripts/headless.sh"
source "$here/../../scripts/stock-file.sh"
source "$here/wayland-session.sh"

program=$(realpath "$1") proxy=$(realpath "$2") entry=$3
shim=${4:+$(realpath "$4")}
app_id=$(basename "$entry" .desktop)

trap wayland_cleanup EXIT
wayland_begin
unset DISPLAY

mkfifo "$runtime/proxy-input"
"$proxy" "$wayland_socket" flaschomat-proxy <"$runtime/proxy-input" 2>"$runtime/proxy.log" &
proxy_pid=$!
exec 4>"$runtime/proxy-input"
wait_until "$wayland_timeout" test -S "$runtime/flaschomat-proxy" ||
    fail "the proxy does not listen"

# Qt chooses its platform itself: nothing tells it to use Wayland but the
# compositor being there.
(cd "$work" && WAYLAND_DISPLAY=flaschomat-proxy WAYLAND_DEBUG=client LD_PRELOAD=$shim \
    exec "$program") >"$program_log" 2>&1 &
program_pid=$!
# libwayland's debug lines name an object interface@id up to 1.21 and interface#id since 1.22.
wait_until "$wayland_timeout" grep -q 'wl_surface[@#][0-9]*\.commit()' "$program_log" ||
    fail "the window was not shown"

grep -q "set_app_id(\"$app_id\")" "$program_log" ||
    fail "the window's app id is not \"$app_id\": $(grep -o 'set_app_id(.*)' "$program_log")"
grep -q 'set_title("FLASCHOMAT")' "$program_log" || fail "the window's title is not FLASCHOMAT"
toplevel=$(grep -o 'get_toplevel(new id xdg_toplevel[@#][0-9]*)' "$program_log" | grep -o '[0-9]*)$' |
    tr -d ')')
[ -n "$toplevel" ] || fail "the program made no xdg_toplevel"
echo "window shown natively on Wayland: xdg_toplevel@$toplevel, app id $app_id"

echo "close $toplevel" >&4
if [ -n "$shim" ]; then
    # Once the window is gone, and while the held-back event thread has not yet woken.
    wm_base=$(grep -m 1 -o 'xdg_wm_base[@#][0-9]*' "$program_log" | grep -o '[0-9]*$')
    wait_until "$wayland_timeout" grep -q "xdg_toplevel[@#]$toplevel\.destroy()" "$program_log" ||
        fail "the window was not closed"
    # Should the program have ended already, the proxy has too: no ping then.
    (echo "ping $wm_base" >&4) 2>/dev/null || true
fi
# A first run's close writes the empty stock.
wayland_expect_end 0 "0 0"
# The program's last exchange with the compositor, which finishes the reads that Qt left open,
# comes after the window is gone.
sed -n "/xdg_toplevel[@#]$toplevel\.destroy()/,\$p" "$program_log" | grep -q ' -> wl_display[@#]1\.sync(' ||
    fail "the program made no exchange with the compositor after its window had gone"
if grep -q 'clean-up did not end in time' "$program_log"; then
    fail "Qt's clean-up hung and the deadline ended the program"
fi
if [ -n "$shim" ] && ! grep -q '^Wayland event thread held back$' "$program_log"; then
    fail "the preloaded library found no Wayland event thread to hold back"
fi
