# Shell functions for running Flaschomat without a real display: a private
# Xvfb on a free display number or a private headless weston, and waiting for a
# process with a time limit.
# Source this file; it starts nothing by itself.

# Starts Xvfb on the first free display number (Xvfb picks it and reports it
# through -displayfd), exports DISPLAY and sets XVFB_PID.
xvfb_start() {
    local number_file log_file number waited=0
    number_file=$(mktemp)
    log_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$number_file" 2>"$log_file" &
    XVFB_PID=$!
    # read fails until Xvfb has written the whole line, newline included.
    until read -r number <"$number_file"; do
        if ! kill -0 "$XVFB_PID" 2>/dev/null || [ "$waited" -ge 200 ]; then
            echo "Xvfb did not start:" >&2
            cat "$log_file" >&2
            xvfb_stop
            rm -f "$number_file" "$log_file"
            return 1
        fi
        sleep 0.05
        waited=$((waited + 1))
    done
    rm -f "$number_file" "$log_file"
    export DISPLAY=":$number"
}

xvfb_stop() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
}

# weston_start SOCKET LOG: starts weston's headless backend, with no X server,
# listening on SOCKET in XDG_RUNTIME_DIR and writing its output to LOG, and sets
# WESTON_PID. Returns 1, with weston's output on stderr, when it is not
# listening within 10 s.
weston_start() {
    local socket=$1 log=$2 waited=0
    weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --no-config \
        >"$log" 2>&1 &
    WESTON_PID=$!
    until [ -S "$XDG_RUNTIME_DIR/$socket" ]; do
        if ! kill -0 "$WESTON_PID" 2>/dev/null || [ "$waited" -ge 200 ]; then
            echo "weston did not start:" >&2
            cat "$log" >&2
            weston_stop
            return 1
        fi
        sleep 0.05
        waited=$((waited + 1))
    done
}

weston_stop() {
    if [ -n "${WESTON_PID:-}" ]; then
        kill "$WESTON_PID" 2>/dev/null || true
        wait "$WESTON_PID" 2>/dev/null || true
        WESTON_PID=
    fi
}

# wait_for_exit PID SECONDS: waits for a child of this shell to end and returns
# its exit status; after SECONDS it kills the child and returns 124.
wait_for_exit() {
    local pid=$1 limit=$(($2 * 20)) waited=0
    while kill -0 "$pid" 2>/dev/null; do
        if [ "$waited" -ge "$limit" ]; then
            echo "process $pid did not end within $2 s; killing it" >&2
            kill -KILL "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            return 124
        fi
        sleep 0.05
        waited=$((waited + 1))
    done
    local status=0
    wait "$pid" || status=$?
    return "$status"
}

# show_and_close PROGRAM XWINDOW PICTURE: starts PROGRAM in the current
# directory on the current display, saves a picture of its window once it is
# shown and painted, closes the window with WM_DELETE_WINDOW as a window
# manager's close box would, and returns the program's exit status.
# SHOWN_PID names the program while it runs, for an EXIT trap.
show_and_close() {
    local program=$1 xwindow=$2 picture=$3 title=FLASCHOMAT window status=0
    "$program" &
    SHOWN_PID=$!
    window=$("$xwindow" wait "$title" 60) || return 1
    "$xwindow" ping "$title" 10 || return 1
    # The first paint follows the mapping; give it time to reach the screen.
    sleep 1
    import -window "$window" "$picture" || return 1
    "$xwindow" close "$title" 10 || return 1
    wait_for_exit "$SHOWN_PID" 60 || status=$?
    SHOWN_PID=
    return "$status"
}

# Ends the program that show_and_close started, if it still runs.
show_and_close_cleanup() {
    if [ -n "${SHOWN_PID:-}" ]; then
        kill "$SHOWN_PID" 2>/dev/null || true
        wait "$SHOWN_PID" 2>/dev/null || true
        SHOWN_PID=
    fi
}
