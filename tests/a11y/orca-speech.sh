#!/usr/bin/env bash
# Flaschomat as a blind user meets it: Orca, Debian's screen reader, runs over
# a private AT-SPI bus; the program runs on a private Xvfb and is used with the
# keyboard alone. What Orca says is read from its speech log, the one its own
# regression tests read: each utterance as a line "SPEECH OUTPUT: '...'",
# written as Orca hands it to the synthesiser. There is no synthesiser here
# (no speech server is configured), so nothing is heard and no sound device is
# needed, but Orca presents everything as with speech on.
#
# Each key is pressed only after Orca has spoken the answer to the one before,
# so no step depends on how fast Orca or the program is.
#
# The screen reader of whoever runs the tests is left alone. Orca refuses to
# start beside another Orca of the same user, and with --replace it kills every
# process of that user named "orca". So the test's Orca runs in a PID namespace
# of its own, where it sees no other process, never with --replace; a decoy
# named "orca" runs outside meanwhile and must still run afterwards. Where no
# namespace can be made, the test runs only while no other Orca of the user
# runs, and skips otherwise.
#
# usage: orca-speech.sh PROGRAM XWINDOW
# Exit status: 0 passed, 1 failed, 77 skipped (Orca or the AT-SPI bus cannot start, or
# another Orca of the user runs where no PID namespace can be made).
set -euo pipefail

skip_status=77

if [ -z "${FLASCHOMAT_ORCA_STAGE:-}" ]; then
    for tool in orca dbus-run-session pgrep; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is missing (scripts/install-deps.sh test)"
            exit "$skip_status"
        fi
    done
    # --kill-child: when the test is stopped from outside, nothing of it stays behind.
    namespace=()
    for candidate in "unshare --pid --fork --mount-proc --kill-child" \
        "unshare --user --map-root-user --pid --fork --mount-proc --kill-child"; do
        read -ra words <<<"$candidate"
        if "${words[@]}" true 2>/dev/null; then
            namespace=("${words[@]}")
            break
        fi
    done
    if [ ${#namespace[@]} -eq 0 ]; then
        others=$(pgrep -u "$(id -u)" -x orca | tr '\n' ' ' || true)
        if [ -n "$others" ]; then
            echo "SKIP: no PID namespace can be made here, and Orca runs for this user" \
                "(pid $others); a second Orca would not start beside it"
            exit "$skip_status"
        fi
        echo "note: no PID namespace can be made here; Orca runs beside the user's processes"
        # A session bus of our own, so that nothing of the caller's desktop listens in.
        exec env FLASCHOMAT_ORCA_STAGE=bus dbus-run-session -- bash "$0" "$@"
    fi

    decoy_dir=$(mktemp -d)
    ln -s "$(command -v sleep)" "$decoy_dir/orca"
    "$decoy_dir/orca" 3600 &
    decoy_pid=$!
    stop_decoy() {
        kill "$decoy_pid" 2>/dev/null || true
        wait "$decoy_pid" 2>/dev/null || true
        rm -rf "$decoy_dir"
    }
    trap stop_decoy EXIT
    decoy_alive() {
        [ "$(cat "/proc/$decoy_pid/comm" 2>/dev/null)" = orca ]
    }
    # $! names the forked shell until it has replaced itself with the decoy.
    for ((tenth = 0; ; tenth++)); do
        decoy_alive && break
        if [ "$tenth" -ge 100 ] || ! kill -0 "$decoy_pid" 2>/dev/null; then
            echo "FAIL: the decoy named orca did not start within 10 s" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "decoy: pid $decoy_pid, named $(cat "/proc/$decoy_pid/comm")," \
        "found by Orca's own search: $(pgrep -u "$(id -u)" -x orca | tr '\n' ' ')"

    # A shell, not the bus, is the namespace's first process: it reaps what is orphaned there.
    status=0
    "${namespace[@]}" env FLASCHOMAT_ORCA_STAGE=bus bash -c \
        'dbus-run-session -- bash "$0" "$@"; exit $?' "$0" "$@" || status=$?
    if ! decoy_alive; then
        echo "FAIL: the decoy named orca (pid $decoy_pid) did not survive the test" >&2
        exit 1
    fi
    echo "decoy: pid $decoy_pid still runs"
    exit "$status"
fi

here=$(dirname "$0")
source "$here/../../scripts/headless.sh"
source "$here/../../scripts/stock-file.sh"

program=$(realpath "$1")
xwindow=$(realpath "$2")
title=FLASCHOMAT
start_timeout=120  # seconds for Orca, the bus and the window to come up
speech_timeout=60  # seconds for each expected utterance

work=$(mktemp -d)
speech_log="$work/speech.log"
debug_log="$work/orca-debug.log"
program_log="$work/program.log"
wm_pid= bus_pid= orca_pid= program_pid= copy_pid=

cleanup() {
    local pid
    for pid in "$copy_pid" "$program_pid" "$orca_pid" "$bus_pid" "$wm_pid"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait_for_exit "$pid" 20 2>/dev/null || true
        fi
    done
    copy_pid= program_pid= orca_pid= bus_pid= wm_pid=
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT

events_log="$work/orca-events.log"
fail_logs=("$speech_log" "$events_log" "$program_log")

# Orca writes its debug log in blocks; all of it is there once Orca has ended.
# Of it, the events Orca saw last are shown.
before_fail_logs() {
    if [ -n "$orca_pid" ]; then
        kill "$orca_pid" 2>/dev/null || true
        wait_for_exit "$orca_pid" 20 2>/dev/null || true
        orca_pid=
    fi
    grep -a "EVENT MANAGER: [a-z]*:" "$debug_log" | tail -n 40 >"$events_log" || true
}

skip() {
    echo "SKIP: $*"
    tail -n 20 "$work/orca.out" 2>/dev/null || true
    exit "$skip_status"
}

for tool in orca /usr/libexec/at-spi-bus-launcher openbox; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh test)"
done

# Orca, its settings and the desktop settings it reads stay inside the work directory.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
export GSETTINGS_BACKEND=memory
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

xvfb_start || fail "could not start Xvfb"

# A window manager, as on a desktop: it gives new windows the keyboard and gives
# it back to the main window when a message box closes.
openbox --sm-disable --startup "touch $work/wm-ready" >"$work/wm.out" 2>&1 &
wm_pid=$!
for ((tenth = 0; ; tenth++)); do
    [ -e "$work/wm-ready" ] && break
    [ "$tenth" -lt $((start_timeout * 10)) ] || fail "the window manager did not start"
    sleep 0.1
done

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.out" 2>&1 &
bus_pid=$!

# Orca loads this file of its user settings directory at start. It writes the
# speech log to a file, a line as soon as it is spoken, and leaves Orca with no
# speech server to start.
mkdir -p "$HOME/orca"
cat >"$HOME/orca/orca-customizations.py" <<CUSTOMIZATIONS
import logging
import orca.settings

handler = logging.FileHandler("$speech_log", encoding="utf-8")
handler.setFormatter(logging.Formatter("%(message)s"))
logging.getLogger("speech").addHandler(handler)
orca.settings.speechServerFactory = "none"
orca.settings.speechFactoryModules = []
CUSTOMIZATIONS

# Without --replace, which would kill every other process of this user named "orca".
if others=$(pgrep -u "$(id -u)" -x orca); then
    skip "another Orca of this user runs (pid $(tr '\n' ' ' <<<"$others")); ours would not start"
fi
orca --user-prefs "$HOME/orca" --debug-file "$debug_log" >"$work/orca.out" 2>&1 &
orca_pid=$!
for ((tenth = 0; ; tenth++)); do
    grep -aq "Screen reader on" "$speech_log" 2>/dev/null && break
    kill -0 "$orca_pid" 2>/dev/null || skip "Orca ended before it was ready"
    [ "$tenth" -lt $((start_timeout * 10)) ] || skip "Orca was not ready within $start_timeout s"
    sleep 0.1
done

# Lines of Orca's log already matched; each expectation searches only after them.
matched_lines=0

# said TEXT: waits until Orca says something containing TEXT, after what was said so far.
said() {
    local text=$1 line tenth
    for ((tenth = 0; tenth <= speech_timeout * 10; tenth++)); do
        line=$(awk -v from="$matched_lines" -v text="$text" \
            'NR > from && index($0, "SPEECH OUTPUT: ") && index($0, text) { print NR; exit }' \
            "$speech_log")
        if [ -n "$line" ]; then
            matched_lines=$line
            echo "Orca said: $(sed -n "${line}s/.*SPEECH OUTPUT: //p" "$speech_log")"
            return 0
        fi
        sleep 0.1
    done
    fail "Orca did not say \"$text\" within $speech_timeout s"
}

press() {
    echo "key: $1"
    xdotool key "$1" || fail "xdotool could not press $1"
}

# times_said TEXT: how often Orca said something containing TEXT.
times_said() {
    grep -a "SPEECH OUTPUT: " "$speech_log" | grep -c -F -- "$1" || true
}

# One bottle left of a crate of 20: the next take empties the stock.
mkdir "$work/stock"
write_stock "$work/stock/daten.dat" 1 20
(cd "$work/stock" && exec "$program") >"$program_log" 2>&1 &
program_pid=$!
window=$("$xwindow" wait "$title" "$start_timeout") || fail "the window did not appear"

# At start: the window, the focused button, then the count without any key.
said "FLASCHOMAT frame"
said "notification Noch 1 Flaschen"

# Every button as Tab reaches it, round to the first again.
press Tab
said "1 Flasche entnommen push button"
press Tab
said "Info push button"
press Tab
said "1 Kiste gekauft push button"

press Tab
said "1 Flasche entnommen push button"
press space
said "notification Kein Bier mehr da!"

press shift+Tab
said "1 Kiste gekauft push button"
press space
said "notification Noch 20 Flaschen"

# Taking the first bottle of the last crate: the count, spoken while the tones play, then the
# alert, then the focus back. Keys pressed during the tones are held back from the window: they
# must neither move the focus to "1 Kiste gekauft" nor buy a crate there.
press Tab
said "1 Flasche entnommen push button"
press space
said "notification Noch 19 Flaschen"
press shift+Tab
press space
said "ACHTUNG!!!! Die letzte Kiste KRUGWALD wurde soeben angebrochen. Denken Sie daran, Nachschub zu besorgen!"
press Return
said "1 Flasche entnommen push button"

# The info panel is named as it opens, with the focus on its button; its text is next.
press Tab
said "Info push button"
press space
said "Programminformation"
said "Schließen push button"
press Tab
said "Dieses Programm darf frei kopiert"
press shift+Tab
said "Schließen push button"
# Escape closes it as "Schließen" does: the focus is back on "Info", and the next Tab passes
# over the hidden panel to the first button.
press Escape
said "Info push button"
press Tab
said "1 Kiste gekauft push button"

# Opened again and closed with its own button.
press shift+Tab
said "Info push button"
press space
said "Programminformation"
press space
said "Info push button"

for count in "Noch 1 Flaschen" "Kein Bier mehr da!" "Noch 20 Flaschen" "Noch 19 Flaschen"; do
    [ "$(times_said "$count")" -eq 1 ] || fail "Orca said \"$count\" $(times_said "$count") times, not once"
done
[ "$(times_said "Noch 39 Flaschen")" -eq 0 ] || fail "a key pressed during the tones bought a crate"

source "$here/other-copy.sh"
source "$here/held-keys.sh"

"$xwindow" close "$title" 10 || fail "could not close the window"
status=0
wait_for_exit "$program_pid" "$start_timeout" || status=$?
program_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "--- what Orca said ---"
cat "$speech_log"
echo "ok: Orca spoke the window with its count, its buttons, the counts, the alert and the info panel"
