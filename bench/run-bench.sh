#!/usr/bin/env bash
# Measures Flaschomat's start-up against the floors set by Qt and by the X server, then the
# last-crate alert, the cost of a save and of a click, locally and on a GlusterFS volume, and
# prints the figures as Markdown.
#
#   bench/run-bench.sh BIN_DIR [--rounds N] [--warmup N] [--alerts N] [--saves N] [--clicks N]
#                      [--results FILE]
#
# A count of 0 leaves that part out: --rounds 0 --alerts 0 --saves 0 times the clicks alone. The
# clicks come 120 ms apart (the pause is not timed), so that the other windows read between them,
# with one, two and three windows on the file, then alone and beside a second window on GlusterFS:
# the default 60 clicks take about 45 s in all.
#
# BIN_DIR holds the flaschomat_bench_* programs. The start-up programs run round by round, in a
# rotating order, under one private Xvfb and, where weston starts, on one private headless weston
# too (all but the Xlib window), X11 and Wayland runs in the same rounds; every run gets a fresh
# working directory. Wall time is taken around each launch, peak memory (max RSS) comes from
# /usr/bin/time. The script exits
# with 1 only when a program failed to run; the figures themselves are never judged. Without
# /usr/bin/time (scripts/install-deps.sh bench installs it) the memory column stays empty.
set -euo pipefail
export LC_ALL=C # EPOCHREALTIME and printf need "." as the decimal point

here=$(cd "$(dirname "$0")" && pwd)
bin_dir=$(cd "${1:?usage: run-bench.sh BIN_DIR [options]}" && pwd)
shift
rounds=30 warmup=3 alerts=3 saves=200 clicks=60 results=
while [ $# -gt 0 ]; do
    case "$1" in
    --rounds) rounds=$2 ;;
    --warmup) warmup=$2 ;;
    --alerts) alerts=$2 ;;
    --saves) saves=$2 ;;
    --clicks) clicks=$2 ;;
    --results) results=$2 ;;
    *) echo "run-bench: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done

# The script moves between working directories; the results file is named from where it started.
[ -n "$results" ] && results=$(realpath -m "$results")

source "$here/../scripts/headless.sh"

programs=(probe text_floor bare_qt)
[ -x "$bin_dir/flaschomat_bench_bare_xlib" ] && programs+=(bare_xlib)
declare -A label=([probe]="probe (flaschomat start-up)" [text_floor]="text floor (Qt window, one label, one button)"
    [bare_qt]="bare Qt 6 window" [bare_xlib]="bare Xlib window")
wayland_programs=(probe text_floor bare_qt)
run_limit=20 # seconds
wayland_socket=flaschomat-bench

work=$(mktemp -d)
cleanup() {
    weston_stop
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/values" "$work/runs"
mkdir -m 700 "$work/runtime"

export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" ALSA_CONFIG_PATH="$here/alsa-null.conf"
xvfb_start
wayland=yes
if ! weston_start "$wayland_socket" "$work/weston.log" 2>/dev/null; then
    echo "run-bench: weston does not start here; Wayland is left out" >&2
    wayland=no
fi

now_us() { echo "${EPOCHREALTIME/./}"; }

# record PROGRAM KEY VALUE
record() { echo "$3" >>"$work/values/$1.$2"; }

# run_once PROGRAM RECORD [PLATFORM]: one launch in a fresh directory; with RECORD=yes its figures
# are kept. PLATFORM is x11 (the default) or wayland, whose figures are kept under keys that begin
# with wayland_.
run_once() {
    local program=$1 keep=$2 platform=${3:-x11} dir launch end status=0 line key value prefix=
    local binary=$bin_dir/flaschomat_bench_$program
    local -a environment=()
    if [ "$platform" = wayland ]; then
        prefix=wayland_
        environment=(QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$wayland_socket")
        [ -x "${binary}_wayland" ] && binary=${binary}_wayland
    fi
    dir=$(mktemp -d "$work/runs/XXXXXX")
    cd "$dir"
    launch=$(now_us)
    # Qt 6.4's Wayland clean-up can wait for ever (see start/private/WaylandReads.h); the floors
    # do nothing against it, so every run has a time limit.
    if [ -x /usr/bin/time ]; then
        env ${environment[@]+"${environment[@]}"} /usr/bin/time -f %M -o "$work/rss" \
            timeout --kill-after=2 "$run_limit" "$binary" >"$work/out" 2>"$work/err" || status=$?
    else
        env ${environment[@]+"${environment[@]}"} timeout --kill-after=2 "$run_limit" "$binary" \
            >"$work/out" 2>"$work/err" || status=$?
    fi
    end=$(now_us)
    cd "$work"
    rm -rf "$dir"
    if { [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; } && grep -q painted_at_us= "$work/out"; then
        echo "$program on $platform" >>"$work/hung"
        return 0
    fi
    if [ "$status" -ne 0 ] || ! grep -q painted_at_us= "$work/out"; then
        echo "run-bench: $program failed on $platform (status $status):" >&2
        cat "$work/out" "$work/err" >&2
        exit 1
    fi
    [ "$keep" = yes ] || return 0

    declare -A figure=()
    read -r line <"$work/out"
    for pair in $line; do
        key=${pair%%=*} value=${pair#*=}
        figure[$key]=$value
    done
    record "$program" ${prefix}wall_us $((end - launch))
    [ -x /usr/bin/time ] && record "$program" ${prefix}rss_kb "$(tail -n 1 "$work/rss")"
    record "$program" ${prefix}loader_us $((figure[main_at_us] - launch))
    record "$program" ${prefix}main_to_paint_us $((figure[painted_at_us] - figure[main_at_us]))
    record "$program" ${prefix}launch_to_paint_us $((figure[painted_at_us] - launch))
    record "$program" ${prefix}exit_us $((end - figure[painted_at_us]))
    for key in application_us window_us first_paint_us; do
        [ -n "${figure[$key]:-}" ] && record "$program" "$prefix$key" "${figure[$key]}"
    done
    [ -n "${figure[qt_version]:-}" ] && echo "${figure[qt_version]}" >"$work/qt_version"
    return 0
}

# median PROGRAM KEY: the middle value (the mean of the two middle ones for an even count).
median() {
    sort -n "$work/values/$1.$2" | awk '{ v[NR] = $1 }
        END { printf "%.1f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# ms PROGRAM KEY: the median of a microsecond figure in milliseconds.
ms() {
    [ -s "$work/values/$1.$2" ] || { echo "-"; return; }
    awk -v us="$(median "$1" "$2")" 'BEGIN { printf "%.1f ms", us / 1000 }'
}

# mib PROGRAM [KEY]: the median peak memory in MiB; KEY rss_kb (the default) or wayland_rss_kb.
mib() {
    local key=${2:-rss_kb}
    [ -s "$work/values/$1.$key" ] || { echo "-"; return; }
    awk -v kb="$(median "$1" "$key")" 'BEGIN { printf "%.1f MiB", kb / 1024 }'
}

# ratio KEY FLOOR [FLOOR_KEY]: the probe's median of KEY against a floor program's median of
# FLOOR_KEY (KEY unless given).
ratio() {
    [ -s "$work/values/probe.$1" ] && [ -s "$work/values/$2.${3:-$1}" ] || { echo "-"; return; }
    awk -v a="$(median probe "$1")" -v b="$(median "$2" "${3:-$1}")" 'BEGIN { printf "%.2f ×", a / b }'
}

count=${#programs[@]}
for ((round = 0; round < warmup + rounds; round++)); do
    keep=yes
    [ "$round" -lt "$warmup" ] && keep=no
    for ((i = 0; i < count; i++)); do
        run_once "${programs[(round + i) % count]}" "$keep"
        if [ "$wayland" = yes ] && [ "$i" -lt ${#wayland_programs[@]} ]; then
            run_once "${wayland_programs[(round + i) % ${#wayland_programs[@]}]}" "$keep" wayland
        fi
    done
done
weston_stop
# Wall times on a shared machine move with its load; the figure tells how far to trust them.
load=$(cut -d ' ' -f 1-3 /proc/loadavg)

# bench_in PARENT NAME COMMAND...: runs a benchmark program in a new folder under PARENT and
# prints its line of figures; a failure ends the benchmark with the program's errors.
bench_in() {
    local parent=$1 name=$2 dir line status=0
    shift 2
    dir=$(mktemp -d -p "$parent")
    line=$(cd "$dir" && "$@" 2>"$work/err") || status=$?
    rm -rf "$dir"
    if [ "$status" -ne 0 ]; then
        echo "run-bench: the $name benchmark failed (status $status):" >&2
        cat "$work/err" >&2
        exit 1
    fi
    echo "$line"
}

alert_line=
if [ "$alerts" -gt 0 ]; then
    alert_line=$(bench_in "$work" alert "$bin_dir/flaschomat_bench_alert" "$alerts")
fi
xvfb_stop

# Saves and clicks on the real disk, not a tmpfs, so that the flushes cost what they cost for
# the user.
disk=${BENCH_SAVE_DIR:-/var/tmp}
save_fs=$(df --output=fstype "$disk" | tail -n 1)
save_line= click_line= click_beside_line= click_beside_two_line= gluster_lines= gluster_skipped=
if [ "$saves" -gt 0 ]; then
    save_line=$(bench_in "$disk" save "$bin_dir/flaschomat_bench_save" "$saves")
fi
if [ "$clicks" -gt 0 ]; then
    click_line=$(bench_in "$disk" click "$bin_dir/flaschomat_bench_click" "$clicks")
    # Other copies of the program on the same file read the stock anew after each save, between
    # the clicks, and take the file's lock to do so.
    click_beside_line=$(QT_QPA_PLATFORM=offscreen bench_in "$disk" "click beside a second window" \
        "$bin_dir/flaschomat_bench_click" "$clicks" "$bin_dir/../flaschomat" .)
    click_beside_two_line=$(QT_QPA_PLATFORM=offscreen bench_in "$disk" "click beside two more windows" \
        "$bin_dir/flaschomat_bench_click" "$clicks" "$bin_dir/../flaschomat" . .)
    click_load=$(cut -d ' ' -f 1-3 /proc/loadavg)
    # The same on a GlusterFS volume on loopback, as a household's shared folder; where the volume
    # cannot be brought up (no root, FUSE or namespaces), the report says why.
    gluster_status=0
    gluster_lines=$(bash "$here/gluster-click.sh" "$bin_dir" "$clicks" "$disk" 2>"$work/err") ||
        gluster_status=$?
    case "$gluster_status" in
    0) ;;
    77)
        gluster_skipped=$(sed -n 's/^SKIP: \(.*\): .* goes unchecked$/\1/p' <<<"$gluster_lines")
        gluster_lines=
        ;;
    *)
        echo "run-bench: the click benchmark on GlusterFS failed (status $gluster_status):" >&2
        cat "$work/err" >&2
        exit 1
        ;;
    esac
fi

field() { sed -n "s/.*\<$2=\([-0-9]*\).*/\1/p" <<<"$1"; }
us_as_ms() { awk -v us="$1" 'BEGIN { printf "%.1f ms", us / 1000 }'; }

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
debian=$(cat /etc/debian_version 2>/dev/null || echo unknown)

report() {
    echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, Debian $debian, Qt $(cat "$work/qt_version" 2>/dev/null || echo unknown);" \
        "load average $load at the end of the start-up rounds."
    echo
    echo "Start-up under Xvfb, medians of $rounds interleaved rounds (after $warmup for warm-up):"
    echo
    echo "| Program | Wall time | Peak memory (max RSS) | Launch → main | main → first paint | First paint → exit |"
    echo "|---|---:|---:|---:|---:|---:|"
    for program in "${programs[@]}"; do
        echo "| ${label[$program]} | $(ms "$program" wall_us) | $(mib "$program") |" \
            "$(ms "$program" loader_us) | $(ms "$program" main_to_paint_us) | $(ms "$program" exit_us) |"
    done
    echo "| **probe / text floor** (goal ≤ 1.05 ×) | **$(ratio wall_us text_floor)** | **$(ratio rss_kb text_floor)** | | | |"
    echo "| probe / text floor, launch → first paint only | $(ratio launch_to_paint_us text_floor) | | | | |"
    echo "| **probe / bare Qt** | **$(ratio wall_us bare_qt)** | **$(ratio rss_kb bare_qt)** | | | |"
    if [ "$wayland" = yes ]; then
        echo
        if [ -x "$bin_dir/flaschomat_bench_bare_qt_wayland" ]; then
            echo "Start-up on weston's headless backend, in the same rounds; the text floor and the" \
                "bare Qt window, like the program, with its buffer integration, which loads no OpenGL:"
        else
            echo "Start-up on weston's headless backend, in the same rounds; the text floor and the" \
                "bare Qt window with Qt's OpenGL integration (EGL, Mesa, LLVM):"
        fi
        echo
        echo "| Program | Wall time | Peak memory (max RSS) | Launch → main | main → first paint | First paint → exit |"
        echo "|---|---:|---:|---:|---:|---:|"
        for program in "${wayland_programs[@]}"; do
            echo "| ${label[$program]} | $(ms "$program" wayland_wall_us) | $(mib "$program" wayland_rss_kb) |" \
                "$(ms "$program" wayland_loader_us) | $(ms "$program" wayland_main_to_paint_us) |" \
                "$(ms "$program" wayland_exit_us) |"
        done
        echo "| **probe / text floor** | **$(ratio wayland_wall_us text_floor)** |" \
            "**$(ratio wayland_rss_kb text_floor)** | | | |"
        echo "| **probe / bare Qt** | **$(ratio wayland_wall_us bare_qt)** | **$(ratio wayland_rss_kb bare_qt)** | | | |"
        echo "| **probe on Wayland / probe on X11** (memory goal ≤ 1.10 ×) | **$(ratio wayland_wall_us probe wall_us)** |" \
            "**$(ratio wayland_rss_kb probe rss_kb)** | | | |"
    fi
    if [ -s "$work/hung" ]; then
        echo
        echo "Left out, as their clean-up did not end within $run_limit s:" \
            "$(sort "$work/hung" | uniq -c | awk '{ n = $1; $1 = ""; printf "%s%s ×%s", sep, n, $0; sep = ", " }')."
    fi
    echo
    echo "Inside main, up to the first paint, by phase (medians):"
    echo
    echo "| Phase | probe | text floor | bare Qt |"
    echo "|---|---:|---:|---:|"
    echo "| application (QApplication; the probe also sets icon and desktop name, loads Qt's German texts) |" \
        "$(ms probe application_us) | $(ms text_floor application_us) | $(ms bare_qt application_us) |"
    echo "| window (TForm1: controls, picture, stock load) | $(ms probe window_us) | - | - |"
    echo "| first paint (show → painted and flushed) | $(ms probe first_paint_us) |" \
        "$(ms text_floor first_paint_us) | $(ms bare_qt first_paint_us) |"
    if [ -n "$alert_line" ]; then
        echo
        echo "Last-crate alert, median of $alerts (ALSA null device): click → first tone" \
            "$(us_as_ms "$(field "$alert_line" click_to_tone_us)"), the ten tones" \
            "$(us_as_ms "$(field "$alert_line" tones_us)"), first tone → warning painted" \
            "$(us_as_ms "$(field "$alert_line" tone_to_box_us)")."
    fi
    if [ -n "$save_line" ]; then
        echo
        echo "SaveStock with its flushes, $saves saves on $save_fs: median" \
            "$(us_as_ms "$(field "$save_line" save_median_us)") (fastest" \
            "$(us_as_ms "$(field "$save_line" save_min_us)"), slowest" \
            "$(us_as_ms "$(field "$save_line" save_max_us)"))."
    fi
    if [ -n "$click_line" ]; then
        echo
        echo "A click from the press to the saved file (lock, read, save), $clicks clicks 120 ms" \
            "apart on $save_fs, load average $click_load after them:" \
            "one window median $(us_as_ms "$(field "$click_line" click_median_us)")" \
            "(p90 $(us_as_ms "$(field "$click_line" click_p90_us)")); two windows on the same file" \
            "median $(us_as_ms "$(field "$click_beside_line" click_median_us)")" \
            "(p90 $(us_as_ms "$(field "$click_beside_line" click_p90_us)")); three windows" \
            "median $(us_as_ms "$(field "$click_beside_two_line" click_median_us)")" \
            "(p90 $(us_as_ms "$(field "$click_beside_two_line" click_p90_us)"))."
    fi
    if [ -n "$gluster_lines" ]; then
        local alone beside
        alone=$(grep '^alone ' <<<"$gluster_lines")
        beside=$(grep '^beside ' <<<"$gluster_lines")
        echo
        echo "The same click on a GlusterFS volume (FUSE client, brick on $save_fs over loopback)," \
            "$clicks clicks: one window median $(us_as_ms "$(field "$alone" click_median_us)")" \
            "(p90 $(us_as_ms "$(field "$alone" click_p90_us)")); beside a second window on the" \
            "volume's other mount median $(us_as_ms "$(field "$beside" click_median_us)")" \
            "(p90 $(us_as_ms "$(field "$beside" click_p90_us)"))."
    elif [ -n "$gluster_skipped" ]; then
        echo
        echo "The click on a GlusterFS volume was not measured: $gluster_skipped."
    fi
}

report | tee "$work/report"
# What the results file holds from its first second-level heading on is written by hand, and kept.
if [ -n "$results" ]; then
    notes=
    [ -f "$results" ] && notes=$(sed -n '/^## /,$p' "$results")
    {
        echo "# Benchmark results"
        echo
        echo "Latest run of \`./bench.sh\`:"
        echo
        cat "$work/report"
        if [ -n "$notes" ]; then
            echo
            printf '%s\n' "$notes"
        fi
    } >"$results.new"
    mv "$results.new" "$results"
fi
