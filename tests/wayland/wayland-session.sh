# Shell functions for running Flaschomat on weston's headless backend, with no
# X server. Source after scripts/headless.sh and scripts/stock-file.sh; call
# wayland_begin first and wayland_cleanup from an EXIT trap.

wayland_socket=flaschomat-weston
wayland_timeout=60

# wayland_private_bus SCRIPT [ARG...]: runs SCRIPT again on a private D-Bus
# session with a private runtime directory, and without the caller's display;
# returns at once when it already runs there. The runtime directory is set
# before the bus starts: the services that the bus starts (the accessibility bus
# among them) put their sockets there, else in one place under the home
# directory that parallel runs would share.
wayland_private_bus() {
    [ -z "${FLASCHOMAT_PRIVATE_BUS:-}" ] || return 0
    local runtime
    runtime=$(mktemp -d)
    exec env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" FLASCHOMAT_PRIVATE_BUS=1 \
        dbus-run-session -- bash "$@"
}

# wayland_begin [RUNTIME_DIR]: makes RUNTIME_DIR, or a new private directory,
# the runtime directory (where weston puts its socket), with an empty working
# directory for the program in it, and starts weston there, with the options in
# the array weston_options if the caller set it. Exits with 77 (skipped) when
# weston cannot start here.
wayland_begin() {
    runtime=${1:-$(mktemp -d)}
    chmod 700 "$runtime"
    export XDG_RUNTIME_DIR=$runtime
    work=$runtime/work
    mkdir "$work"
    program_log=$runtime/program.log
    proxy_pid= program_pid=
    fail_logs=("$program_log" "$runtime/weston.log" "$runtime/proxy.log")
    if ! weston_start "$wayland_socket" "$runtime/weston.log" ${weston_options[@]+"${weston_options[@]}"}; then
        echo "SKIP: weston cannot start here" >&2
        exit 77
    fi
}

# wayland_expect_end STATUS STOCK: waits for the program to end with STATUS and
# checks that its daten.dat is the file that STOCK names (see
# scripts/stock-file.sh).
wayland_expect_end() {
    # expect_exit ends the program in any case, so nothing is left for wayland_cleanup.
    local pid=$program_pid
    program_pid=
    expect_exit "$pid" "$wayland_timeout" "$1"
    expect_stock "$work/daten.dat" "$2"
    echo "ok: ended with status $1, daten.dat [$2]"
}

wayland_cleanup() {
    end_child "${program_pid:-}"
    end_child "${proxy_pid:-}"
    weston_stop
    xvfb_stop
    rm -rf "${runtime:-}"
}
