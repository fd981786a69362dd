#!/usr/bin/env bash
# Installs what is missing, builds the release version and starts Flaschomat
# in the directory you call this from: that is where it keeps "daten.dat".
#
# Without a display (no DISPLAY, no WAYLAND_DISPLAY) it shows the window on a
# private Xvfb instead, saves a screenshot to build/flaschomat.png and closes
# the window the normal way, so the stock is saved.
set -euo pipefail
caller_dir=$PWD
repo=$(cd "$(dirname "$0")" && pwd)

cd "$repo"
scripts/install-deps.sh run
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
cd "$caller_dir"

program=$repo/build/release/flaschomat
xwindow=$repo/build/release/tools/xwindow

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program"
fi

source "$repo/scripts/headless.sh"
screenshot=$repo/build/flaschomat.png
program_pid=
cleanup() {
    if [ -n "$program_pid" ]; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    xvfb_stop
}
trap cleanup EXIT

echo "No display found: starting Flaschomat on a private Xvfb."
xvfb_start
"$program" &
program_pid=$!
window=$("$xwindow" wait FLASCHOMAT 60)
# Mapped is not yet painted: let the first paint happen before the picture is taken.
"$xwindow" ping FLASCHOMAT 10 >/dev/null
sleep 1
import -window "$window" "$screenshot"
echo "Screenshot of the window saved to $screenshot"

"$xwindow" close FLASCHOMAT 10
status=0
wait_for_exit "$program_pid" 60 || status=$?
program_pid=
echo "Flaschomat closed (exit status $status); the stock is in $caller_dir/daten.dat"
exit "$status"
