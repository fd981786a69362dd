#!/usr/bin/env bash
# The program started where no display is named (an SSH session, a service): one line on the
# standard error output that says what is missing, status 1, no core dump, no file made. A
# platform the user chose (QT_QPA_PLATFORM, -platform) is left to Qt: there the program starts.
#
# usage: no-display.sh PROGRAM
set -euo pipefail
here=$(dirname "$0")
source "$here/../../scripts/headless.sh"

program=$(realpath "$1")
work=$(mktemp -d)
program_pid=
cleanup() {
    end_child "$program_pid"
    rm -rf "$work"
}
trap cleanup EXIT

without_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM
    -u XDG_SESSION_TYPE)

status=0
(cd "$work" && exec "${without_display[@]}" "$program") >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "the program ended with status $status, not 1: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "not one line on standard error: $(cat "$work/err")"
grep -q 'DISPLAY (X11)' "$work/err" && grep -q 'WAYLAND_DISPLAY (Wayland)' "$work/err" &&
    grep -q './run.sh' "$work/err" || fail "the line does not say what is missing: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "the program printed on standard output: $(cat "$work/out")"
[ ! -e "$work/daten.dat" ] || fail "the program made daten.dat without a window"
echo "no display: $(cat "$work/err")"

# Whether the process catches SIGTERM (bit 15 of SigCgt), as the program does once it runs.
catches_sigterm() {
    local mask
    mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && (((0x$mask >> 14) & 1))
}

# The user's choice of platform goes to Qt: the offscreen platform needs no display. Once the
# program runs, SIGTERM ends it the ordinary way.
for choice in QT_QPA_PLATFORM=offscreen "-platform offscreen"; do
    rm -f "$work/daten.dat"
    if [ "${choice#-}" != "$choice" ]; then
        (cd "$work" && exec "${without_display[@]}" "$program" $choice) >"$work/out" 2>&1 &
    else
        (cd "$work" && exec "${without_display[@]}" "$choice" "$program") >"$work/out" 2>&1 &
    fi
    program_pid=$!
    wait_until 30 catches_sigterm "$program_pid" ||
        fail "with $choice the program did not start: $(cat "$work/out")"
    kill -TERM "$program_pid"
    expect_exit "$program_pid" 30 0 "after SIGTERM with $choice"
    program_pid=
    [ -e "$work/daten.dat" ] || fail "with $choice the program did not read its stock"
    echo "with $choice: started and ended with status 0"
done
