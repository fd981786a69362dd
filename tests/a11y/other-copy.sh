# Part of orca-speech.sh, sourced after its own steps, with the first copy's window active and
# "Info" focused: a second copy of the program on the same stock file. A save of another copy
# changes a window's count without a word, whatever the user is doing there; the new count is
# spoken when the user comes to the window.

# window_of PID: the window of that copy, once it is shown.
window_of() {
    local found
    for ((tenth = 0; tenth <= start_timeout * 10; tenth++)); do
        found=$(xdotool search --all --onlyvisible --pid "$1" --name "^$title\$" 2>/dev/null | head -n 1)
        [ -z "$found" ] || { echo "$found"; return 0; }
        sleep 0.1
    done
    return 1
}

# activate WINDOW: gives WINDOW the keyboard, as a click on it or Alt+Tab does.
activate() {
    echo "activate: window $1"
    xdotool windowactivate --sync "$1" || fail "xdotool could not activate window $1"
}

# shows PID TEXT: that copy's count reads TEXT, asked over the accessibility bus.
shows() {
    /usr/bin/python3 "$here/../support/atspi-press.py" shows "pid:$1" "$2" "$speech_timeout" ||
        fail "copy $1 does not show \"$2\""
}

(cd "$work/stock" && exec "$program") >"$work/copy.log" 2>&1 &
copy_pid=$!
fail_logs+=("$work/copy.log")
copy_window=$(window_of "$copy_pid") || fail "the second copy's window did not appear"
said "FLASCHOMAT"
said "notification Noch 19 Flaschen"

# Orca names the frame of a window it takes for the one it has just left (the same name, place
# and size) only now and then; the focus is named each time.
activate "$window"
said "Info push button"

# Saved by another copy while the user is in this window: nothing is said of it, neither the
# count nor the bar's new percentage (90), up to the answer to the next key. What Orca says of
# "Info" after a pause, its description, may come in between.
quiet_since=$matched_lines
write_stock "$work/stock/daten.dat" 18 20
shows "$program_pid" "Noch 18 Flaschen"
shows "$copy_pid" "Noch 18 Flaschen"
press Tab
said "1 Kiste gekauft push button"
spoken=$(awk -v from="$quiet_since" -v to="$matched_lines" \
    'NR > from && NR < to && index($0, "SPEECH OUTPUT: ")' "$speech_log")
if grep -E "18|90|percent|Prozent" <<<"$spoken"; then
    fail "Orca spoke another copy's save"
fi

# Coming to a window whose count changed meanwhile, the user hears the count.
activate "$copy_window"
said "notification Noch 18 Flaschen"
activate "$window"
said "notification Noch 18 Flaschen"

kill -TERM "$copy_pid"
expect_exit "$copy_pid" "$start_timeout" 0 "after SIGTERM"
copy_pid=
expect_stock "$work/stock/daten.dat" "18 20"
