#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test, plain and under
# AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh test

jobs=$(nproc)
for preset in default asan; do
    echo "=== $preset ==="
    cmake --preset "$preset" -DFLASCHOMAT_REQUIRE_TEST_TOOLS=ON >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done
