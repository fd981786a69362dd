#!/usr/bin/env bash
# smoke.sh RUN_BENCH BIN_DIR: one round of each benchmark, then checks that every row of the
# report carries a figure: a step of the program's start that no longer reports its end shows as
# a missing figure.
set -euo pipefail
run_bench=$1 bin_dir=$2

report=$(bash "$run_bench" "$bin_dir" --rounds 1 --warmup 0 --alerts 1 --saves 3 --clicks 3)
echo "$report"

failed=0
expect() {
    if ! grep -qE "$1" <<<"$report"; then
        echo "missing in the report: $1" >&2
        failed=1
    fi
}
figure='[0-9]+\.[0-9] ms'
memory='[0-9]+\.[0-9] MiB'
ratio='[0-9]+\.[0-9]+ ×'
# The test machine need not have /usr/bin/time; only the benchmark installs it.
if [ ! -x /usr/bin/time ]; then
    memory=-
    ratio=-
fi
expect "^\| probe \(flaschomat start-up\) \| $figure \| $memory \| $figure \| $figure \| $figure \|$"
expect "^\| text floor \(Qt window, one label, one button\) \| $figure \| $memory \| $figure \| $figure \| $figure \|$"
expect "^\| bare Qt 6 window \| $figure \| $memory \| $figure \| $figure \| $figure \|$"
if [ -x "$bin_dir/flaschomat_bench_bare_xlib" ]; then
    expect "^\| bare Xlib window \| $figure \| $memory \| $figure \| $figure \| $figure \|$"
fi
for floor in "text floor" "bare Qt"; do
    expect "^\| \*\*probe / $floor\*\* .*\| \*\*[0-9]+\.[0-9]+ ×\*\* \| \*\*$ratio\*\* \|"
done
for phase in application window "first paint"; do
    expect "^\| $phase \(.*\) \| $figure \|"
done
for phase in application "first paint"; do
    expect "^\| $phase \(.*\) \| $figure \| $figure \| $figure \|$"
done
# The same programs on weston, where it starts; the benchmark names it when it does not.
if grep -q "^Start-up on weston's headless backend" <<<"$report"; then
    wayland_report=$(sed -n "/^Start-up on weston's headless backend/,/^Inside main/p" <<<"$report")
    for program in "probe \(flaschomat start-up\)" "text floor \(Qt window, one label, one button\)" \
        "bare Qt 6 window"; do
        grep -qE "^\| $program \| $figure \| $memory \| $figure \| $figure \| $figure \|$" \
            <<<"$wayland_report" || { echo "missing on Wayland: $program" >&2; failed=1; }
    done
    grep -qE "^\| \*\*probe on Wayland / probe on X11\*\* .*\| \*\*[0-9]+\.[0-9]+ ×\*\* \| \*\*$ratio\*\* \|" \
        <<<"$wayland_report" || { echo "missing: the probe on Wayland against X11" >&2; failed=1; }
else
    echo "weston does not start here: the benchmark's Wayland figures go unchecked" >&2
fi
expect "the ten tones $figure, first tone → warning painted $figure"
expect "SaveStock with its flushes, 3 saves on .*: median $figure"
expect "clicks 120 ms apart on .*: one window median $figure \\(p90 $figure\\); two windows on the same file median $figure \\(p90 $figure\\); three windows median $figure \\(p90 $figure\\)\\.$"
# The click on a GlusterFS volume, or the reason it was not measured.
expect "^The same click on a GlusterFS volume .*: one window median $figure \\(p90 $figure\\); beside a second window on the volume's other mount median $figure \\(p90 $figure\\)\\.$|^The click on a GlusterFS volume was not measured: no .+\\.$"
exit "$failed"
