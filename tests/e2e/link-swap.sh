#!/usr/bin/env bash
# The real program, run by root in a folder that everyone may write (not sticky),
# where "daten.dat" is root's own link to root's stock file. The user "nobody"
# swaps it for a link of its own to another file of root's (the victim) at one
# open of the stock file, one run for each open from a click on through the
# close. Every run checks that the victim keeps its bytes and time, that root's
# stock file holds either the saved click or the old stock, that a refused click
# stays shown as unsaved, and that the close is refused with an error box.
#
# usage: link-swap.sh PROGRAM XWINDOW SHIM
set -euo pipefail
here=$(dirname "$0")
source "$here/../../scripts/headless.sh"
source "$here/../../scripts/stock-file.sh"
source "$here/session.sh"

program=$1 xwindow=$2 shim=$(realpath "$3")

unchecked="that a link swapped in by another user at any open of a click or a close is never written through is not checked"
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: only root can swap in a link as another user: $unchecked" >&2
    exit 77
fi
if ! id nobody >/dev/null 2>&1; then
    echo "SKIP: no user \"nobody\" to swap in a link: $unchecked" >&2
    exit 77
fi

# Centre of "1 Flasche entnommen" (72, 112, 153 x 25).
bottle_x=148 bottle_y=124
stock_before="7 27" stock_clicked="6 27" victim_stock="50 60"

trap session_cleanup EXIT
session_begin "$program" "$xwindow"
# The other user reaches the shared folder; root's own folder stays closed to it.
chmod 0711 "$session_work"
own=$session_work/own
swap_log=$session_work/swap.log
fail_logs+=("$swap_log")

# A fresh shared folder with root's link, root's stock file and the victim.
prepare() {
    rm -rf "$own" "$session_dir"
    mkdir -m 0700 "$own"
    mkdir "$session_dir"
    chmod 0777 "$session_dir"
    make_stock_file "$own/stock.dat" "$stock_before"
    make_stock_file "$own/victim.dat" "$victim_stock"
    chmod 0600 "$own/victim.dat"
    cp -p "$own/victim.dat" "$session_work/victim.expected"
    ln -s ../own/stock.dat "$session_dir/daten.dat"
    : >"$swap_log"
}

opens() {
    grep -c '^open ' "$swap_log" || true
}

title() {
    xdotool getwindowname "$session_window" || fail "could not read the window's title"
}

# Closes the window. With nobody's link there (or swapped in meanwhile) the close
# must be refused with an error box, then the program is left without saving;
# with root's link it must end at once. The box's text is not read here.
close_window() {
    local when=$1 box= tries=0 pid=$session_pid
    swapped_before_close=no
    if grep -qx swapped "$swap_log"; then swapped_before_close=yes; fi
    "$session_xwindow" close "$session_title" 10 || fail "could not send WM_DELETE_WINDOW"
    until box=$("$session_xwindow" wait "$session_error_box_title" 1); do
        process_ended "$pid" && break
        tries=$((tries + 1))
        [ "$tries" -lt "$session_timeout" ] || fail "$when: the close neither ended nor showed a box"
    done
    session_pid=
    if [ -n "$box" ]; then
        grep -qx swapped "$swap_log" || fail "$when: the close failed without a swap"
        # OK has the focus; the next button is "Ohne Speichern beenden".
        xdotool key --window "$box" Tab space || fail "xdotool could not press a key"
        close_refused=yes
    else
        ! grep -qx swapped "$swap_log" || fail "$when: the close was not refused with nobody's link there"
        close_refused=no
    fi
    expect_exit "$pid" "$session_timeout" 0 "$when, after the close"
}

# run WHEN SWAP_AT: one session with a click, nobody swapping the link at open
# SWAP_AT (0: never), then the close. Sets opens_started, opens_clicked,
# opens_closed, swapped, swapped_before_close, close_refused and clicked_title.
run() {
    local when=$1 swap_at=$2
    prepare
    E2E_PROGRAM_PRELOAD=$shim E2E_SWAP_LOG=$swap_log E2E_SWAP_AT_OPEN=$swap_at \
        E2E_SWAP_LINK_TEXT=../own/victim.dat session_start_program
    session_sync
    opens_started=$(opens)
    session_click "$bottle_x" "$bottle_y"
    opens_clicked=$(opens)
    clicked_title=$(title)
    if [ "$clicked_title" = "FLASCHOMAT*" ]; then
        # The window retries the save every 300 ms: none of the retries may succeed.
        sleep 1
        [ "$(title)" = "FLASCHOMAT*" ] || fail "$when: a retry saved the refused click"
    fi
    close_window "$when"
    opens_closed=$(opens)
    ! grep -q '^swap failed\|^swap impossible' "$swap_log" || fail "$when: nobody could not swap the link"
    swapped=no
    if grep -qx swapped "$swap_log"; then swapped=yes; fi
}

# check WHEN: what must hold after every run.
check() {
    cmp -s "$own/victim.dat" "$session_work/victim.expected" ||
        fail "$1: the victim was written through nobody's link"
    [ "$(stat -c %y.%s "$own/victim.dat")" = "$(stat -c %y.%s "$session_work/victim.expected")" ] ||
        fail "$1: the victim was touched"
    if [ "$swapped" = yes ]; then
        [ "$(stat -c %U "$session_dir/daten.dat")" = nobody ] ||
            fail "$1: daten.dat is no longer nobody's link"
        [ "$(readlink "$session_dir/daten.dat")" = ../own/victim.dat ] ||
            fail "$1: nobody's link was replaced"
    fi
    case "$clicked_title" in
    FLASCHOMAT) expect_stock "$own/stock.dat" "$stock_clicked" ;;
    "FLASCHOMAT*") expect_stock "$own/stock.dat" "$stock_before" ;;
    *) fail "$1: the window's title is \"$clicked_title\"" ;;
    esac
}

# Without a swap: the click is saved at once; the close saves the stock again.
run "without a swap" 0
check "without a swap"
[ "$swapped" = no ] || fail "swapped without being asked to"
[ "$clicked_title" = FLASCHOMAT ] || fail "the click was not saved without a swap"
click_opens=$((opens_clicked - opens_started))
close_opens=$((opens_closed - opens_clicked))
[ "$click_opens" -gt 0 ] || fail "a click opens the stock file $click_opens times"
[ "$close_opens" -gt 0 ] || fail "the close opens the stock file $close_opens times"
sed 's/^/without a swap: /' "$swap_log"
echo "without a swap: the start opens the stock file $opens_started times, a click $click_opens, the close $close_opens"

# At each open from the click on, until a run makes no swap: the opens are those
# of the click, of a re-read of the stock the save may prompt, and of the close,
# which saves the stock again.
refused=0 swaps=0
for ((at = opens_started + 1; ; at++)); do
    run "at open $at" "$at"
    check "at open $at"
    [ "$swapped" = yes ] || break
    swaps=$((swaps + 1))
    [ "$swaps" -le 50 ] || fail "more than 50 opens from the click on"
    if [ "$clicked_title" = "FLASCHOMAT*" ]; then
        refused=$((refused + 1))
        echo "swapped at open $at (a click's): the click was refused and shown unsaved; the close refused too"
    elif [ "$swapped_before_close" = yes ]; then
        echo "swapped at open $at (after the click was saved): the close refused"
    else
        echo "swapped at open $at (the close's): the close refused"
    fi
done
[ "$close_refused" = no ] || fail "the last run, without a swap, was refused"
[ "$swaps" -eq $((click_opens + close_opens)) ] ||
    echo "note: $swaps opens from the click on with a swap, $((click_opens + close_opens)) without"
[ "$swaps" -ge 4 ] || fail "only $swaps opens from the click on"
[ "$refused" -gt 0 ] || fail "no swap in a click was ever refused"
echo "ok: $swaps swaps, $refused of them refused the click, every one refused the close, the victim untouched"
