#!/usr/bin/env bash
# Installs what is missing, builds the release preset and prints the start-up, memory, alert, save
# and click figures, the click also on a GlusterFS volume (as root); the block also goes to
# bench/RESULTS.md. Options go to bench/run-bench.sh, for
# instance --rounds 10 for a quicker look.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh bench

cmake --preset release -DFLASCHOMAT_BUILD_BENCH=ON >/dev/null
cmake --build --preset release -j "$(nproc)" --target flaschomat_bench_probe \
    flaschomat_bench_text_floor flaschomat_bench_bare_qt flaschomat_bench_bare_xlib \
    flaschomat_bench_alert flaschomat_bench_save flaschomat_bench_click flaschomat
bench/run-bench.sh build/release/bench --results bench/RESULTS.md "$@"
