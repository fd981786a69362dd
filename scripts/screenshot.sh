#!/usr/bin/env bash
# Takes the README's picture of the real window: the release build, started
# on a private Xvfb in a scratch directory holding a stock of 27 of 40 bottles.
# usage: scripts/screenshot.sh [OUTPUT]   (default docs/screenshot.png)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$repo/docs/screenshot.png}")

cd "$repo"
cmake --preset release -DFLASCHOMAT_BUILD_TOOLS=ON >/dev/null
cmake --build --preset release -j "$(nproc)" --target flaschomat xwindow

source "$repo/scripts/headless.sh"
source "$repo/scripts/stock-file.sh"
scratch=$(mktemp -d)
trap 'show_and_close_cleanup; xvfb_stop; rm -rf "$scratch"' EXIT
write_stock "$scratch/daten.dat" 27 40

mkdir -p "$(dirname "$output")"
xvfb_start
cd "$scratch"
show_and_close "$repo/build/release/flaschomat" "$repo/build/release/tools/xwindow" "$output"
echo "Saved $output"
