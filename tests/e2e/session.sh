# Shell functions that run one Flaschomat session on a private Xvfb, for the
# end-to-end and package tests. Source after scripts/headless.sh and
# scripts/stock-file.sh; call session_begin PROGRAM XWINDOW first and
# session_cleanup from an EXIT trap.

session_title=FLASCHOMAT
session_error_box_title=flaschomat
session_timeout=60

# session_begin PROGRAM XWINDOW: makes an empty working directory and starts Xvfb.
session_begin() {
    session_program=$(realpath "$1")
    session_xwindow=$(realpath "$2")
    [ -x "$session_program" ] || fail "no program at $1"
    session_work=$(mktemp -d)
    session_dir=$session_work/working-directory
    session_log=$session_work/program.log
    mkdir "$session_dir"
    session_pid=
    fail_logs=("$session_log")
    xvfb_start || fail "could not start Xvfb"
}

# Starts the program in the working directory and waits until its window is shown.
# With "error-box", the start-up shows an error box first (a failed load): it is
# closed as a window manager's close box would, then the window follows.
# E2E_PROGRAM_PRELOAD, when set, is preloaded into the program alone.
session_start_program() {
    local preload=()
    [ -z "${E2E_PROGRAM_PRELOAD:-}" ] || preload=("LD_PRELOAD=$E2E_PROGRAM_PRELOAD")
    (cd "$session_dir" && exec env "${preload[@]}" "$session_program") \
        >"$session_log" 2>&1 &
    session_pid=$!
    if [ "${1:-}" = error-box ]; then
        "$session_xwindow" wait "$session_error_box_title" "$session_timeout" >/dev/null ||
            fail "the error box \"$session_error_box_title\" did not appear"
        "$session_xwindow" close "$session_error_box_title" 10 || fail "could not close the error box"
    fi
    session_window=$("$session_xwindow" wait "$session_title" "$session_timeout") ||
        fail "the window \"$session_title\" did not appear"
    session_expect_no_wayland_mapped
}

# Under X11 the program loads its Wayland library only on Wayland, and so none of
# the Wayland client libraries (nor libffi, which libwayland needs) either.
session_expect_no_wayland_mapped() {
    local wayland_library='/(libwayland-[^/]*|libffi[^/]*|libQt6WaylandClient[^/]*|libflaschomat-wayland[^/]*)$'
    local maps
    maps=$(cat "/proc/$session_pid/maps") || fail "could not read what the program maps"
    grep -q '/libQt6Gui' <<<"$maps" || fail "the program's maps do not show Qt: is $session_pid the program?"
    if grep -Eq "$wayland_library" <<<"$maps"; then
        fail "under X11 the program maps: $(grep -Eo "$wayland_library" <<<"$maps" | sort -u | tr -d / | tr '\n' ' ')"
    fi
}

# Waits until the program has handled every X event sent to it so far. Two
# round trips, because the answer to the first one can overtake input events
# that the toolkit has read but not yet delivered.
session_sync() {
    local round
    for round in 1 2; do
        "$session_xwindow" ping "$session_title" "$session_timeout" ||
            fail "the program does not answer (round $round)"
    done
}

# session_click X Y: a left click at X, Y in window coordinates, then waits for it to be handled.
session_click() {
    xdotool mousemove --window "$session_window" "$1" "$2" click 1 ||
        fail "xdotool could not click at $1,$2"
    session_sync
}

# session_end close|close-unsaved|display|KILL|TERM|HUP|INT: closes the window
# with WM_DELETE_WINDOW; or closes it, expects the error box of a failed save and
# chooses "Ohne Speichern beenden" there; or ends the X server under the
# program; or sends the signal. Then waits for the program and checks its exit
# status: 0, 1 after the X server has gone (Qt ends the program so), 137 after
# SIGKILL.
session_end() {
    local expected=0
    case "$1" in
    close | close-unsaved)
        "$session_xwindow" close "$session_title" 10 || fail "could not send WM_DELETE_WINDOW"
        if [ "$1" = close-unsaved ]; then
            local box
            box=$("$session_xwindow" wait "$session_error_box_title" "$session_timeout") ||
                fail "the error box of the failed save did not appear"
            # OK has the focus; the next button is "Ohne Speichern beenden".
            xdotool key --window "$box" Tab space || fail "xdotool could not press a key"
        fi
        ;;
    display)
        session_sync
        xvfb_stop
        expected=1
        ;;
    *)
        session_sync
        kill -"$1" "$session_pid" || fail "could not send SIG$1"
        if [ "$1" = KILL ]; then expected=137; fi
        ;;
    esac
    # expect_exit ends the program in any case, so nothing is left for session_cleanup.
    local pid=$session_pid
    session_pid=
    expect_exit "$pid" "$session_timeout" "$expected" "after '$1'"
}

# session_expect_stock STOCK: fails unless daten.dat is the file that STOCK
# names (see scripts/stock-file.sh).
session_expect_stock() {
    expect_stock "$session_dir/daten.dat" "$1"
}

# session_window_manager: starts openbox on the session's display, which gives the program the
# keyboard, and gives it back to the main window when a box closes, as a desktop does.
session_window_manager() {
    command -v openbox >/dev/null || fail "openbox is missing (scripts/install-deps.sh test)"
    fail_logs+=("$session_work/wm.log")
    openbox --sm-disable --startup "touch $session_work/wm-ready" >"$session_work/wm.log" 2>&1 &
    session_wm_pid=$!
    wait_until 30 test -e "$session_work/wm-ready" || fail "the window manager did not start"
}

session_cleanup() {
    end_child "${session_wm_pid:-}"
    if [ -n "${session_pid:-}" ]; then
        kill -KILL "$session_pid" 2>/dev/null || true
        wait "$session_pid" 2>/dev/null || true
    fi
    xvfb_stop
    rm -rf "${session_work:-}"
}
