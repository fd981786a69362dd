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

program=$repo/build/release/flaschomat
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$(nproc)" --target flaschomat
    cd "$caller_dir"
    exec "$program"
fi
# Without a display, the small X11 client that closes the window is needed too.
cmake --preset release -DFLASCHOMAT_BUILD_TOOLS=ON >/dev/null
cmake --build --preset release -j "$(nproc)" --target flaschomat xwindow
cd "$caller_dir"

source "$repo/scripts/headless.sh"
trap 'show_and_close_cleanup; xvfb_stop' EXIT
echo "No display found: showing Flaschomat on a private Xvfb."
xvfb_start
status=0
show_and_close "$program" "$repo/build/release/tools/xwindow" "$repo/build/flaschomat.png" ||
    status=$?
if [ -f "$repo/build/flaschomat.png" ]; then
    echo "Screenshot of the window saved to build/flaschomat.png"
fi
echo "Flaschomat was closed (exit status $status); its stock is in $caller_dir/daten.dat"
exit "$status"
