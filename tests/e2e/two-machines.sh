#!/usr/bin/env bash
# Two machines of a household, one stock folder on a GlusterFS volume: a copy
# of the real program on each of two FUSE mounts of the volume, each on a
# display of its own. A FUSE client keeps a file's pages cached across another
# mount's write, answers ESTALE for a while after another mount's rename, and
# tells inotify nothing of another mount's saves; the program must count and
# show every take all the same.
#
# usage: two-machines.sh PROGRAM XWINDOW SCENARIO
#   in-place       takes 0.3-0.4 s apart, in turn in the two copies, on a
#                  stock file with a second link, which is rewritten in place;
#                  the volume must hold the exact count within 3 s of the last
#                  click, without another click, and each window must show
#                  the other's takes within 3 s without being activated
#   rename         the same on a plain file, which each save replaces
#   stopped-brick  one copy; the brick is stopped (SIGSTOP): a take is on
#                  screen within 2 s and the window answers a ping; once the
#                  brick runs on, the take is stored within 5 s
# Clicks come from xdotool; each window's count is read from its
# accessibility tree, which a private session and accessibility bus carry.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/headless.sh"
source "$here/../../scripts/stock-file.sh"
source "$here/../support/gluster-volume.sh"

[ $# -eq 3 ] || {
    echo "usage: $0 PROGRAM XWINDOW in-place|rename|stopped-brick" >&2
    exit 2
}
program=$(realpath "$1")
xwindow=$(realpath "$2")
scenario=$3

gluster_enter_namespaces "the stock on a share used by several machines ($scenario)" \
    "$0" "$@"
# The buses and the first display start inside the namespaces: the buses'
# abstract sockets belong to a network namespace.
if [ -z "${FLASCHOMAT_PRIVATE_SESSION_BUS:-}" ]; then
    exec bash "$here/../window/with-accessibility.sh" bash "$0" "$@"
fi

# Centre of "1 Flasche entnommen" (72, 112, 153 x 25).
bottle_x=148 bottle_y=124
title=FLASCHOMAT
start_timeout=60

work=$(mktemp -d)
pids=()
fail_logs=()
problems=()
cleanup() {
    local pid
    for pid in ${pids[@]+"${pids[@]}"}; do end_child "$pid"; done
    xvfb_stop
    gluster_volume_stop
    rm -rf "$work"
}
trap cleanup EXIT

if ! gluster_volume_start "$work"; then
    tail -n 30 "$work"/gluster/log/*.log >&2 || true
    fail "the GlusterFS volume did not come up"
fi
stored=$GLUSTER_BRICK/daten.dat

display_a=$DISPLAY
xvfb_start || fail "could not start a second Xvfb"
display_b=$DISPLAY
export DISPLAY=$display_a

# start_copy NAME FOLDER DISPLAY: a copy in FOLDER on DISPLAY (display_NAME);
# its pid in NAME_pid, its window in NAME_window.
start_copy() {
    local name=$1 folder=$2 display=$3 pid window
    (cd "$folder" && DISPLAY=$display exec "$program") >"$work/$name.log" 2>&1 &
    pid=$!
    printf -v "${name}_pid" '%s' "$pid"
    pids+=("$pid")
    fail_logs+=("$work/$name.log")
    window=$(DISPLAY=$display "$xwindow" wait "$title" "$start_timeout") ||
        fail "copy $name did not show its window"
    printf -v "${name}_window" '%s' "$window"
    /usr/bin/python3 "$here/../support/atspi-press.py" wait "pid:$pid" "1 Flasche entnommen" \
        "$start_timeout" || fail "copy $name did not appear on the accessibility bus"
}

# take NAME: a click on "1 Flasche entnommen" in that copy, not waited for.
take() {
    local window_var=${1}_window display_var=display_$1
    DISPLAY=${!display_var} xdotool mousemove --window "${!window_var}" "$bottle_x" "$bottle_y" \
        click 1 || fail "xdotool could not click in copy $1"
    last_click=$(now_us)
}

# Microseconds since the epoch, whatever the locale's decimal point.
now_us() {
    echo "${EPOCHREALTIME//[.,]/}"
}

# seconds_left SECONDS: what is left of SECONDS after the last click, as a
# decimal number; a little at least, so that a check still looks once.
seconds_left() {
    local left=$(($1 * 1000000 - ($(now_us) - last_click)))
    [ "$left" -ge 50000 ] || left=50000
    printf '%d.%06d' $((left / 1000000)) $((left % 1000000))
}

# check_shows NAME TEXT SECONDS: notes a problem unless that copy shows TEXT
# within SECONDS of the last click. A copy that hangs cannot hold the check up.
check_shows() {
    local pid_var=${1}_pid limit
    limit=$(seconds_left "$3")
    timeout $(($3 + 10)) /usr/bin/python3 "$here/../support/atspi-press.py" shows \
        "pid:${!pid_var}" "$2" "$limit" 2>/dev/null ||
        problems+=("copy $1 did not show \"$2\" within $3 s of the last click")
}

holds_stock() {
    cmp -s "$1" "$2"
}

# check_stored STOCK SECONDS: notes a problem unless the brick holds the stock
# file that STOCK names (see scripts/stock-file.sh) within SECONDS of the last
# click. The brick is read, not a mount, so that no client's cache can answer.
check_stored() {
    local expected=$work/expected-stock
    make_stock_file "$expected" "$1"
    stored_within "$2" holds_stock "$stored" "$expected" ||
        problems+=("the volume held [$(read_doubles "$stored" 2>/dev/null)], not [$1], $2 s after the last click")
}

# stored_within SECONDS COMMAND...: runs COMMAND every 50 ms until it
# succeeds; returns 1 when it has not within SECONDS of the last click.
stored_within() {
    local deadline=$((last_click + $1 * 1000000))
    shift
    until "$@"; do
        [ "$(now_us)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

report() {
    local problem
    if [ ${#problems[@]} -gt 0 ]; then
        for problem in "${problems[@]}"; do echo "FAIL: $problem" >&2; done
        fail "${#problems[@]} of the checks failed ($scenario)"
    fi
    echo "ok: $1"
}

# alternating_takes: eight takes 0.3-0.4 s apart, in turn in the two copies,
# from 60 bottles; then one more in the first copy.
alternating_takes() {
    local round
    start_copy a "$GLUSTER_MOUNT_A" "$display_a"
    start_copy b "$GLUSTER_MOUNT_B" "$display_b"
    for round in 1 2 3 4; do
        take a
        sleep "0.3$((RANDOM % 10))"
        take b
        [ "$round" -eq 4 ] || sleep "0.3$((RANDOM % 10))"
    done
    check_stored "52 60" 3
    check_shows a "Noch 52 Flaschen" 3
    check_shows b "Noch 52 Flaschen" 3
    take a
    check_stored "51 60" 3
    check_shows b "Noch 51 Flaschen" 3
}

case "$scenario" in
in-place)
    make_stock_file "$GLUSTER_MOUNT_A/daten.dat" "60 60"
    # A second name for the file: the program rewrites it in place.
    ln "$GLUSTER_MOUNT_A/daten.dat" "$GLUSTER_MOUNT_A/daten-zweiter-name.dat"
    alternating_takes
    [ "$stored" -ef "$GLUSTER_BRICK/daten-zweiter-name.dat" ] ||
        problems+=("the stock file was replaced, not rewritten in place")
    report "takes in turn on two machines, saved in place, all counted and shown"
    ;;
rename)
    make_stock_file "$GLUSTER_MOUNT_A/daten.dat" "60 60"
    inode_before=$(stat -c %i "$stored")
    alternating_takes
    [ "$(stat -c %i "$stored")" != "$inode_before" ] ||
        problems+=("the stock file was rewritten in place, not replaced")
    report "takes in turn on two machines, saved by rename, all counted and shown"
    ;;
stopped-brick)
    make_stock_file "$GLUSTER_MOUNT_A/daten.dat" "60 60"
    start_copy a "$GLUSTER_MOUNT_A" "$display_a"
    take a
    check_stored "59 60" 3
    check_shows a "Noch 59 Flaschen" 3
    [ ${#problems[@]} -eq 0 ] || fail "before the brick was stopped: ${problems[*]}"
    kill -STOP "$GLUSTER_BRICK_PID"
    take a
    check_shows a "Noch 58 Flaschen" 2
    # The ping goes out after the take, so its answer means the take has been handled.
    timeout 10 "$xwindow" ping "$title" 2 ||
        problems+=("the window did not answer a ping within 2 s while the brick was stopped")
    kill -CONT "$GLUSTER_BRICK_PID"
    last_click=$(now_us)
    check_stored "58 60" 5
    report "a take while the brick was stopped was shown at once and stored once it ran on"
    ;;
*)
    fail "unknown scenario '$scenario'"
    ;;
esac
