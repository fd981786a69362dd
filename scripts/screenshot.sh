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
scratch=$(mktemp -d)
trap 'show_and_close_cleanup; xvfb_stop; rm -rf "$scratch"' EXIT
# 27.0 and 40.0 as little-endian doubles.
printf '\x00\x00\x00\x00\x00\x00\x3b\x40\x00\x00\x00\x00\x00\x00\x44\x40' >"$scratch/daten.dat"

mkdir -p "$(dirname "$output")"
xvfb_start
cd "$scratch"
show_and_close "$repo/build/release/flaschomat" "$repo/build/release/tools/xwindow" "$output"
echo "Saved $output"
