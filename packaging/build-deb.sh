#!/usr/bin/env bash
# Builds the Debian package as Debian builds its own: a release build with the
# distribution's compiler and linker flags (dpkg-buildflags, all hardening
# features on), the binary stripped by CPack.
#
# usage: packaging/build-deb.sh [BUILD_DIR [OUTPUT_DIR]]
#        (defaults: build/package and build/package/out)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m "${1:-$source_dir/build/package}")
output_dir=$(realpath -m "${2:-$build_dir/out}")

# dpkg-buildflags maps the source directory away from the debugging paths
# relative to the directory it runs in.
cd "$source_dir"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flag() { dpkg-buildflags --get "$1"; }
# Two protections that Debian 12's compiler has but its dpkg-buildflags does not
# turn on yet: probes for stack clash, and control-flow protection (Intel CET),
# which only x86 has.
hardening=-fstack-clash-protection
case "$(dpkg --print-architecture)" in
amd64 | i386) hardening+=" -fcf-protection" ;;
esac

# Passed explicitly rather than through the environment, which CMake reads
# only when a build directory is configured for the first time; so is a
# compiler launcher such as ccache, which leaves the program as it is.
cmake -S "$source_dir" -B "$build_dir" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-}" \
    -DFLASCHOMAT_BUILD_TESTS=OFF -DFLASCHOMAT_BUILD_TOOLS=OFF -DFLASCHOMAT_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$(flag CPPFLAGS) $(flag CXXFLAGS) $hardening" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flag LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flag LDFLAGS)" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target flaschomat
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$output_dir"
