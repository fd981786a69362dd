#!/usr/bin/env bash
# Configures and builds the program with the Wayland buffer integration without OpenGL left out,
# as it is under every Qt but the one that integration is built for: whatever the rest of the
# program needs must not come to it only through that plug-in.
#
# usage: without-raster-wayland.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build_dir=$2

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DFLASCHOMAT_BUILD_RASTER_WAYLAND=OFF -DFLASCHOMAT_BUILD_TESTS=OFF -DFLASCHOMAT_BUILD_TOOLS=OFF \
    -DFLASCHOMAT_BUILD_BENCH=OFF "${launcher[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    echo "FAIL: the build does not configure without the raster plug-in" >&2
    exit 1
fi
if ! nice -n 10 cmake --build "$build_dir" -j "$(nproc)" --target flaschomat flaschomat_wayland >"$log" 2>&1; then
    cat "$log" >&2
    echo "FAIL: the program does not build without the raster plug-in" >&2
    exit 1
fi
if [ -n "$(find "$build_dir" -name 'RasterBufferIntegration*.o' -print -quit)" ]; then
    echo "FAIL: the raster plug-in was built although it was switched off" >&2
    exit 1
fi
echo "the program and its Wayland library build without the raster plug-in"
