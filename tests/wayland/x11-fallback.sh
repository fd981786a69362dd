#!/usr/bin/env bash
# Runs Flaschomat where a Wayland compositor runs but Qt's Wayland plugin is
# not installed, and an X server is there as XWayland would be: Qt falls back
# to X11 by itself. The missing plugin is a copy of the program with a qt.conf
# that points Qt at the system's plugins without the Wayland ones.
#
# usage: x11-fallback.sh PROGRAM XWINDOW QT_PLUGIN_DIR
set -euo pipefail
here=$(dirname "$0")
source "$here/../../scripts/headless.sh"
source "$here/../../scripts/stock-file.sh"
source "$here/wayland-session.sh"

xwindow=$(realpath "$2") qt_plugins=$3

trap wayland_cleanup EXIT
wayland_begin
xvfb_start || fail "could not start Xvfb"

plugins=$runtime/plugins
cp -rs "$qt_plugins" "$plugins"
rm -rf "$plugins"/platforms/libqwayland* "$plugins"/wayland-*
mkdir "$runtime/bin"
cp "$1" "$runtime/bin/flaschomat"
printf '[Paths]\nPlugins=%s\n' "$plugins" >"$runtime/bin/qt.conf"

(cd "$work" && WAYLAND_DISPLAY=$wayland_socket exec "$runtime/bin/flaschomat") \
    >"$program_log" 2>&1 &
program_pid=$!
"$xwindow" wait FLASCHOMAT "$wayland_timeout" >/dev/null || fail "the window did not appear on X11"
grep -q 'platform plugin "wayland"' "$program_log" ||
    fail "Qt did not try Wayland first, so the fallback was not tried"
echo "window shown on X11 after Qt found no Wayland plugin"

"$xwindow" close FLASCHOMAT 10 || fail "could not send WM_DELETE_WINDOW"
# A first run's close writes the empty stock.
wayland_expect_end 0 "0 0"
