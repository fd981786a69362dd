# Shell functions for running Flaschomat on weston's headless backend. Source
# after scripts/headless.sh; call wayland_cleanup from an EXIT trap.

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
work=$runtime/work
mkdir "$work"
program_log=$runtime/program.log
proxy_pid= program_pid=

fail() {
    echo "FAIL: $*" >&2
    for log in "$program_log" "$runtime/weston.log" "$runtime/proxy.log"; do
        [ -s "$log" ] && { echo "--- $(basename "$log") ---"; tail -n 40 "$log"; } >&2
    done
    exit 1
}

# wait_until WHAT COMMAND...: runs COMMAND until it succeeds, for at most 60 s.
wait_until() {
    local what=$1 tries=0
    shift
    until "$@"; do
        [ "$tries" -lt 1200 ] || fail "timed out waiting until $what"
        sleep 0.05
        tries=$((tries + 1))
    done
}

# Starts the compositor the tests share, on the socket flaschomat-weston.
wayland_start() {
    weston_start flaschomat-weston "$runtime/weston.log" || fail "weston did not start"
}

# Waits for the program to end with 0 and checks that the first run's close
# wrote the empty stock: 16 zero bytes.
expect_exit_and_saved_stock() {
    local status=0
    wait_for_exit "$program_pid" 60 || status=$?
    program_pid=
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
    [ "$(od -An -v -tx1 "$work/daten.dat" | tr -d ' \n')" = "$(printf '00%.0s' {1..16})" ] ||
        fail "daten.dat does not hold the 16 zero bytes of an empty stock"
    echo "ok: closed with status 0 and saved daten.dat"
}

wayland_cleanup() {
    local pid
    for pid in "$program_pid" "$proxy_pid"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    weston_stop
    xvfb_stop
    rm -rf "$runtime"
}
