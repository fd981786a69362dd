#!/usr/bin/env bash
# Installs what is missing, builds the release preset and prints the start-up, memory, alert, save
# and click figures, the click also on a GlusterFS volume (as root); the block also goes to
# bench/RESULTS.md. Options go to bench/run-bench.sh, for
# instance --rounds 10 for a quicker look.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh bench

cmake --preset release -DFLASCHOMAT_BUILD_BENCH=ON >/dev/null
cmake --build --preset release -j "$(nproc)" --target flaschomat_bench_programs flaschomat
bench/run-bench.sh build/release/bench --results bench/RESULTS.md "$@"
