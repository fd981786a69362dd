# Part of orca-speech.sh, sourced after other-copy.sh, with the first copy's window active and
# "1 Kiste gekauft" focused: keys held down while Orca runs. Orca's bridge in the program passes
# each key on as a copy without its timestamp; held under the X server's own repeat, on a busy
# machine, a key still acts once.

command -v xset >/dev/null || fail "xset is missing (scripts/install-deps.sh test)"
xset r on
xset r rate 300 30

busy_pids=()
end_busy_loops() {
    local pid
    for pid in ${busy_pids[@]+"${busy_pids[@]}"}; do end_child "$pid"; done
    busy_pids=()
}
trap 'end_busy_loops; cleanup' EXIT
for loop in 1 2; do
    bash -c 'while :; do :; done' &
    busy_pids+=("$!")
done

# hold KEY: KEY down for two seconds, then up, and every key handled.
hold() {
    echo "hold: $1"
    xdotool keydown "$1" || fail "xdotool could not press $1"
    sleep 2
    xdotool keyup "$1" || fail "xdotool could not release $1"
    "$xwindow" ping "$title" "$speech_timeout" && "$xwindow" ping "$title" "$speech_timeout" ||
        fail "the program does not answer"
}

hold Return
said "notification Noch 38 Flaschen"
expect_stock "$work/stock/daten.dat" "38 38"
press Tab
said "1 Flasche entnommen push button"
hold space
said "notification Noch 37 Flaschen"
expect_stock "$work/stock/daten.dat" "37 38"

end_busy_loops
trap cleanup EXIT
