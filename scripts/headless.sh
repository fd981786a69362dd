# Shell functions for running Flaschomat without a real display: a private
# Xvfb on a free display number or a private headless weston, waiting with a
# time limit, and ending a test that failed.
# Source this file; it starts nothing and changes no environment by itself.

# fail MESSAGE: ends the script with status 1 after printing MESSAGE and the
# end of each log that the script has named in the array fail_logs. A script
# whose logs are complete only once a helper has ended defines before_fail_logs
# to end it first.
fail() {
    local log
    echo "FAIL: $*" >&2
    if declare -F before_fail_logs >/dev/null; then
        before_fail_logs || true
    fi
    for log in ${fail_logs[@]+"${fail_logs[@]}"}; do
        if [ -s "$log" ]; then
            echo "--- $(basename "$log") ---"
            tail -n 200 "$log"
        fi >&2
    done
    exit 1
}

# wait_until SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds;
# returns 1 when it has not succeeded within SECONDS.
wait_until() {
    local limit=$(($1 * 20)) tries=0
    shift
    until "$@"; do
        [ "$tries" -lt "$limit" ] || return 1
        sleep 0.05
        tries=$((tries + 1))
    done
}

process_ended() {
    ! kill -0 "$1" 2>/dev/null
}

# ready_or_ended PID COMMAND...: COMMAND succeeds, or the process PID has
# ended, so that a wait for a server does not outlast the server.
ready_or_ended() {
    local pid=$1
    shift
    "$@" || process_ended "$pid"
}

# server_ready NAME PID LOG COMMAND...: waits up to 10 s until COMMAND says
# that the server PID is ready. Returns 1, with the server's LOG on stderr,
# when the server ended or was not ready in time.
server_ready() {
    local name=$1 pid=$2 log=$3
    shift 3
    if wait_until 10 ready_or_ended "$pid" "$@" && ! process_ended "$pid"; then
        return 0
    fi
    echo "$name did not start:" >&2
    cat "$log" >&2
    return 1
}

# end_child PID: ends a child of this shell, if it still runs; nothing for an
# empty PID.
end_child() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# wait_for_exit PID SECONDS: waits for a child of this shell to end and returns
# its exit status; after SECONDS it kills the child and returns 124.
wait_for_exit() {
    local pid=$1 status=0
    if ! wait_until "$2" process_ended "$pid"; then
        echo "process $pid did not end within $2 s; killing it" >&2
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        return 124
    fi
    wait "$pid" || status=$?
    return "$status"
}

# expect_exit PID SECONDS STATUS [WHEN]: waits for the program PID, a child of
# this shell, to end (killing it after SECONDS), and fails unless it ended with
# STATUS. WHEN says after what, for the message.
expect_exit() {
    local status=0
    wait_for_exit "$1" "$2" || status=$?
    [ "$status" -eq "$3" ] || fail "the program ended with status $status, not $3 ${4:-}"
}

# A whole line in FILE; read fails until its newline is there.
line_written() {
    read -r _ <"$1"
}

# Starts Xvfb on the first free display number (Xvfb picks it and reports it
# through -displayfd), exports DISPLAY and sets XVFB_PID.
xvfb_start() {
    local number_file log_file number status=0
    number_file=$(mktemp)
    log_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$number_file" 2>"$log_file" &
    XVFB_PID=$!
    if server_ready Xvfb "$XVFB_PID" "$log_file" line_written "$number_file"; then
        read -r number <"$number_file"
        export DISPLAY=":$number"
    else
        xvfb_stop
        status=1
    fi
    rm -f "$number_file" "$log_file"
    return "$status"
}

xvfb_stop() {
    end_child "${XVFB_PID:-}"
    XVFB_PID=
}

# weston_start SOCKET LOG [OPTION...]: starts weston's headless backend, with no
# X server, listening on SOCKET in XDG_RUNTIME_DIR and writing its output to
# LOG, and sets WESTON_PID. The OPTIONs (a --config among them) take the place
# of --no-config. Returns 1, with weston's output on stderr, when it is not
# listening within 10 s.
weston_start() {
    local socket=$1 log=$2
    shift 2
    [ $# -gt 0 ] || set -- --no-config
    weston --backend=headless-backend.so --socket="$socket" --idle-time=0 "$@" >"$log" 2>&1 &
    WESTON_PID=$!
    if ! server_ready weston "$WESTON_PID" "$log" test -S "$XDG_RUNTIME_DIR/$socket"; then
        weston_stop
        return 1
    fi
}

weston_stop() {
    end_child "${WESTON_PID:-}"
    WESTON_PID=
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
    end_child "${SHOWN_PID:-}"
    SHOWN_PID=
}
