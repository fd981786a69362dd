#!/usr/bin/env bash
# Builds the Debian package from this build tree with CPack, checks its files
# and its derived dependencies, unpacks it into a temporary root and runs the
# unpacked program once on a private Xvfb.
#
# usage: debian-package.sh BUILD_DIR XWINDOW
set -euo pipefail
here=$(dirname "$0")
source "$here/../../scripts/headless.sh"
source "$here/../e2e/session.sh"

build_dir=$1 xwindow=$2

expected_files=(
    ./usr/bin/flaschomat
    ./usr/share/applications/org.example.Flaschomat.desktop
    ./usr/share/doc/flaschomat/copyright
    ./usr/share/icons/hicolor/32x32/apps/org.example.Flaschomat.png
    ./usr/share/icons/hicolor/48x48/apps/org.example.Flaschomat.png
    ./usr/share/icons/hicolor/scalable/apps/org.example.Flaschomat.svg
    ./usr/share/metainfo/org.example.Flaschomat.metainfo.xml
)
expected_depends=(libqt6widgets6 libjpeg62-turbo libasound2 qt6-qpa-plugins)

work=$(mktemp -d)
cleanup() {
    session_cleanup
    rm -rf "$work"
}
trap cleanup EXIT

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack could not build the package"
}
if grep -q "CMake Warning\|CMake Error" "$work/cpack.log"; then
    cat "$work/cpack.log" >&2
    fail "cpack warned about the package settings"
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}
echo "built $(basename "$deb")"

[ "$(dpkg-deb -f "$deb" Package)" = flaschomat ] || fail "the package is not named flaschomat"
dpkg-deb -f "$deb" Maintainer | grep -q '@example\.org>$' || fail "the maintainer is not on example.org"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
wanted=$(printf '%s\n' "${expected_files[@]}" | sort)
[ "$files" = "$wanted" ] || fail "the package holds other files than expected:
$(diff <(echo "$wanted") <(echo "$files") || true)"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in "${expected_depends[@]}"; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package"
done

root=$work/root
dpkg -x "$deb" "$root"
icon=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/org.example.Flaschomat.desktop")
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] ||
    fail "the desktop entry names the icon '$icon', which the package does not hold"
file "$root/usr/share/icons/hicolor/32x32/apps/$icon.png" | grep -q '32 x 32' ||
    fail "the 32x32 icon is not 32 x 32 pixels"
file "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" | grep -q '48 x 48' ||
    fail "the 48x48 icon is not 48 x 48 pixels"

session_begin "$root/usr/bin/flaschomat" "$xwindow"
session_start_program
session_end close
session_expect_stock "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
echo "ok: the unpacked program started, closed cleanly and wrote a 16-byte daten.dat"
