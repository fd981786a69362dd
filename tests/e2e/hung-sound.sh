#!/usr/bin/env bash
# A sound device that never takes a sample, as a hung sound server: the alert's
# tones go to a pipe that is open but never read. The take that leaves 19
# bottles must still show its warning within a few seconds, and SIGTERM must
# end the program with status 0 and the stock saved, although the tones never
# finish.
#
# usage: hung-sound.sh PROGRAM XWINDOW ALSA_CONFIG
set -euo pipefail
here=$(dirname "$0")
source "$here/../../scripts/headless.sh"
source "$here/../../scripts/stock-file.sh"
source "$here/session.sh"

program=$1 xwindow=$2 alsa_config=$3

# Centre of "1 Flasche entnommen" (72, 112, 153 x 25).
bottle_x=148 bottle_y=124
# The tones take one second and are waited for at most two; the rest is room for a busy machine,
# and for the start of the box and the search for it.
warning_limit_ms=5000

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

trap 'exec 3<&- 2>/dev/null || true; session_cleanup' EXIT
session_begin "$program" "$xwindow"
make_stock_file "$session_dir/daten.dat" "20 20"

pipe=$session_work/sound
mkfifo "$pipe"
# Held open for reading and never read: the program's writes go in until the pipe is full and
# then block, and never fail as they would on a pipe without a reader.
exec 3<>"$pipe"
export ALSA_CONFIG_PATH=$alsa_config FLASCHOMAT_SOUND_PIPE=$pipe

session_start_program
clicked=$(now_ms)
xdotool mousemove --window "$session_window" "$bottle_x" "$bottle_y" click 1 ||
    fail "xdotool could not click"
"$xwindow" wait "$session_error_box_title" "$session_timeout" >/dev/null ||
    fail "the warning did not appear within $session_timeout s of the take"
waited=$(($(now_ms) - clicked))
[ "$waited" -lt "$warning_limit_ms" ] || fail "the warning came after $waited ms: the tones were waited for too long"
# Played to the end, the tones would bring the warning after one second: the device did not hang.
[ "$waited" -ge 1900 ] || fail "the warning came after $waited ms: the tones were not held up"

session_end TERM
session_expect_stock "19 20"
echo "ok: the warning after $waited ms, SIGTERM ended the program with status 0, daten.dat [19 20]"
