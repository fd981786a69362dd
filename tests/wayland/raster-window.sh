#!/usr/bin/env bash
# The window on weston (headless backend, CPU renderer) paints without OpenGL:
# no EGL driver, Mesa or LLVM is mapped into the program, yet Qt's title bar is
# drawn, by its decoration plug-in, and nothing is printed about either.
#
#   plain      checks the above on the program as the user starts it.
#   against-gl starts it a second time with QT_WAYLAND_CLIENT_BUFFER_INTEGRATION
#              set by the user to Qt's OpenGL integration, checks that this
#              choice is kept (the EGL driver is then mapped), and that both
#              windows, title bar included, are the same pixel for pixel.
#              Skips (77) where no EGL driver can load, and where the program's
#              own integration is not built (any Qt but 6.4.2).
#   damaged-library  starts a copy of the program with a damaged file in place
#              of its Wayland library: Qt's own integration is used then, title
#              bar and all, and Qt names no integration it could not load.
#
# usage: raster-window.sh PROGRAM plain|against-gl|damaged-library RASTER_WAYLAND_BUILT(1|0)
# Exit status 77 (skipped) when weston cannot start here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/headless.sh"
source "$here/../../scripts/stock-file.sh"
source "$here/wayland-session.sh"

program=$(realpath "$1") mode=$2 raster_built=$3
case "$mode" in
plain | against-gl | damaged-library) ;;
*) echo "usage: raster-window.sh PROGRAM plain|against-gl|damaged-library 1|0" >&2; exit 2 ;;
esac
if [ "$mode" = against-gl ] && [ "$raster_built" != 1 ]; then
    echo "SKIP: this Qt has no raster buffer integration of the program's (built for Qt 6.4.2" \
        "only): there is no second integration to compare Qt's OpenGL one with;" \
        "raster-window-plain checks this Qt's own" >&2
    exit 77
fi

# What an OpenGL integration maps: the vendor's EGL library, a DRI or Gallium
# driver and the LLVM it compiles shaders with. Qt links only the vendor-neutral
# dispatch libraries (libEGL.so.1, libOpenGL.so.0), which load none of them.
gl_driver='/(libEGL_[^/]*|[^/]*_dri\.so|libgallium[^/]*|libLLVM[^/]*)$'
window_size=300
stock="27 40"
shooter=$(command -v weston-screenshooter || true)

config=$(mktemp)
trap 'wayland_cleanup; rm -f "$config"' EXIT
# A plain background and no panel, so that the window alone remains once the
# picture is trimmed; weston lets clients take pictures only with --debug.
printf '[shell]\nbackground-color=0xff00ff00\npanel-position=none\n' >"$config"
weston_options=(--config="$config" --use-pixman --debug)
wayland_begin
unset DISPLAY
shots=$runtime/shots
mkdir "$shots"

# shoot PICTURE: the window as weston shows it, trimmed of the background; fails
# while nothing is on screen but the background.
shoot() {
    local taken
    rm -f "$shots"/*.png
    (cd "$shots" && WAYLAND_DISPLAY=$wayland_socket "$shooter") >/dev/null 2>&1 || return 1
    taken=("$shots"/*.png)
    [ -f "${taken[0]}" ] || return 1
    convert "${taken[0]}" -trim +repage "$1" 2>/dev/null || return 1
    [ "$(identify -format %w "$1")" -lt 1000 ]
}

# steady_shot PICTURE: a picture of the window once two in a row are the same,
# so that it is painted through.
steady_shot() {
    local previous=$runtime/previous.png
    shoot "$previous" || return 1
    sleep 0.2
    shoot "$1" || return 1
    cmp -s "$previous" "$1"
}

# run_window PICTURE [VARIABLE=VALUE...]: starts the program with those
# variables, takes a picture of its window, keeps what it maps in maps.txt and
# its peak memory in hwm.txt, and ends it with SIGTERM. Each run starts from
# the same stock, so that both show the same.
run_window() {
    local picture=$1
    shift
    make_stock_file "$work/daten.dat" "$stock"
    # LeakSanitizer's list of the suppressions it used is not the program's to print.
    (cd "$work" && env WAYLAND_DISPLAY="$wayland_socket" WAYLAND_DEBUG=client \
        LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0" "$@" "$program") \
        >"$program_log" 2>&1 &
    program_pid=$!
    wait_until "$wayland_timeout" grep -q 'wl_surface[@#][0-9]*\.commit()' "$program_log" ||
        fail "the window was not shown"
    wait_until "$wayland_timeout" steady_shot "$picture" || fail "no picture of the window"
    cp "/proc/$program_pid/maps" "$runtime/maps.txt"
    sed -n 's/^VmHWM:[[:space:]]*//p' "/proc/$program_pid/status" >"$runtime/hwm.txt"
    kill -TERM "$program_pid"
    wayland_expect_end 0 "$stock"
}

# expect_title_bar PICTURE: Qt's decoration plug-in is loaded and its title bar, some 30 pixels
# high above the 300 × 300 content with a narrow frame around, is on the window's picture.
expect_title_bar() {
    grep -q '/wayland-decoration-client/' "$runtime/maps.txt" ||
        fail "no decoration plug-in of Qt's is loaded"
    size=$(identify -format '%wx%h' "$1")
    local width=${size%x*} height=${size#*x}
    [ "$width" -gt "$window_size" ] && [ "$height" -ge $((window_size + 20)) ] ||
        fail "the window is $size on screen: Qt's title bar is missing"
}

[ -n "$shooter" ] || fail "weston-screenshooter is missing"

if [ "$mode" = against-gl ]; then
    # Mesa's driver leaves blocks of its own at exit; this run is only the picture to compare
    # with, and the program's own leaks are checked on the run below.
    run_window "$runtime/gl.png" QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=wayland-egl \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    if ! grep -Eq "$gl_driver" "$runtime/maps.txt"; then
        echo "SKIP: no EGL driver loads here: the window against Qt's OpenGL integration" \
            "and the user's choice of it go unchecked" >&2
        exit 77
    fi
    echo "with the user's choice of Qt's OpenGL integration: $(grep -Eo "$gl_driver" \
        "$runtime/maps.txt" | sort -u | tr -d / | tr '\n' ' ')mapped, peak memory $(cat "$runtime/hwm.txt")"
fi

if [ "$mode" = damaged-library ]; then
    # The program looks for its library beside itself; a copy of it gets a damaged one there.
    mkdir "$runtime/damaged"
    cp "$program" "$runtime/damaged/"
    head -c 4096 /dev/urandom >"$runtime/damaged/libflaschomat-wayland.so"
    program=$runtime/damaged/$(basename "$program")
    run_window "$runtime/damaged.png"
    if grep -q 'Failed to load client buffer integration' "$program_log"; then
        fail "Qt was named an integration it could not load: $(grep 'Failed to load' "$program_log")"
    fi
    expect_title_bar "$runtime/damaged.png"
    echo "with a damaged library: Qt's own integration, its title bar drawn ($size on screen)"
    exit 0
fi

run_window "$runtime/raster.png"
if grep -Eq "$gl_driver" "$runtime/maps.txt"; then
    fail "a GL driver is mapped: $(grep -Eo "$gl_driver" "$runtime/maps.txt" | sort -u | tr '\n' ' ')"
fi
expect_title_bar "$runtime/raster.png"
if grep -v '^\[[0-9. ]*\] ' "$program_log" | grep -q .; then
    fail "the program printed: $(grep -v '^\[[0-9. ]*\] ' "$program_log")"
fi
echo "no GL driver mapped, Qt's title bar drawn ($size on screen), peak memory $(cat "$runtime/hwm.txt")"

if [ "$mode" = against-gl ]; then
    differing=$(compare -metric AE "$runtime/gl.png" "$runtime/raster.png" null: 2>&1) || true
    [ "$differing" = 0 ] ||
        fail "the window differs from the one Qt's OpenGL integration shows in $differing pixels"
    echo "the same picture as with Qt's OpenGL integration"
fi
