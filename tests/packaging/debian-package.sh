#!/usr/bin/env bash
# Builds the Debian package as packaging/build-deb.sh does, in a build tree of
# its own, lets lintian check it, checks its files, dependencies and manual
# pages, unpacks it into a temporary root and runs the unpacked program once on
# a private Xvfb.
#
# usage: debian-package.sh PACKAGE_BUILD_DIR XWINDOW RASTER_WAYLAND
#   RASTER_WAYLAND  1 where the raster buffer plug-in is built (and pins Qt's Wayland client
#                   library), 0 elsewhere
set -euo pipefail
here=$(dirname "$0")
source "$here/../../scripts/headless.sh"
source "$here/../../scripts/stock-file.sh"
source "$here/../e2e/session.sh"

build_dir=$1 xwindow=$2 raster_wayland=$3

expected_files=(
    ./usr/bin/flaschomat
    ./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/flaschomat/libflaschomat-wayland.so
    ./usr/share/applications/org.example.Flaschomat.desktop
    ./usr/share/doc/flaschomat/changelog.gz
    ./usr/share/doc/flaschomat/copyright
    ./usr/share/icons/hicolor/32x32/apps/org.example.Flaschomat.png
    ./usr/share/icons/hicolor/48x48/apps/org.example.Flaschomat.png
    ./usr/share/icons/hicolor/64x64/apps/org.example.Flaschomat.png
    ./usr/share/icons/hicolor/128x128/apps/org.example.Flaschomat.png
    ./usr/share/icons/hicolor/scalable/apps/org.example.Flaschomat.svg
    ./usr/share/man/de/man1/flaschomat.1.gz
    ./usr/share/man/man1/flaschomat.1.gz
    ./usr/share/metainfo/org.example.Flaschomat.metainfo.xml
)
# Extended regular expressions: Debian 13 names some libraries with t64 for its 64-bit time_t.
expected_depends=(libqt6widgets6 libwayland-client0 'libasound2(t64)?' qt6-qpa-plugins qt6-translations-l10n
    qt6-base-abi)
# Qt reads the pictures itself.
unexpected_depends=(libjpeg62-turbo)
# The raster plug-in is declared from one release of Qt's Wayland client library and the package
# pins that release; without the plug-in, nothing of the program uses that library.
if [ "$raster_wayland" = 1 ]; then
    expected_depends+=(libqt6waylandclient6)
else
    unexpected_depends+=(libqt6waylandclient6)
fi
expected_recommends=(qt6-wayland)

work=$(mktemp -d)
cleanup() {
    session_cleanup
    rm -rf "$work"
}
trap cleanup EXIT

# The compiler cache that scripts/install-deps.sh test installs makes a package tree built
# afresh in the same place (a removed build directory, a new clone there) cost little more than
# one built before.
# The build yields to the tests that run beside it, some of which wait for answers in time.
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache
else
    echo "note: no ccache; the package is built without a compiler cache"
fi
nice -n 10 bash "$here/../../packaging/build-deb.sh" "$build_dir" "$work/out" >"$work/build.log" 2>&1 || {
    cat "$work/build.log" >&2
    fail "the package could not be built"
}
if grep -q "CMake Warning\|CMake Error" "$work/build.log"; then
    cat "$work/build.log" >&2
    fail "cmake or cpack warned about the package settings"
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

# has_package FIELD PACKAGE: the control field names the package.
has_package() {
    grep -Eq "(^|, )$2( |,|$)" <<<"$(dpkg-deb -f "$deb" "$1")"
}
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
for package in "${expected_depends[@]}"; do
    has_package Depends "$package" || fail "Depends lacks $package"
done
for package in "${unexpected_depends[@]}"; do
    has_package Depends "$package" && fail "Depends names $package"
done
echo "Recommends: $(dpkg-deb -f "$deb" Recommends)"
for package in "${expected_recommends[@]}"; do
    has_package Recommends "$package" || fail "Recommends lacks $package"
done

# Errors fail the package; so do the tags of missing hardening, which lintian
# counts as warnings or information only.
lintian --display-info --fail-on error "$deb" >"$work/lintian.log" 2>&1 || {
    cat "$work/lintian.log" >&2
    fail "lintian found errors"
}
if grep -E '^[EWI]: .*hardening-' "$work/lintian.log" | grep -v hardening-no-fortify-functions >&2; then
    fail "the program is built without some of the distribution's hardening flags"
fi
# lintian sees _FORTIFY_SOURCE only in the checked C library calls (__memcpy_chk and the like)
# that it leaves in a binary. Where the compiler proves every such call safe or cannot check it,
# none are left, and lintian reports the binary as built without it; then the flags must show it.
if grep -E '^[EWI]: .*hardening-no-fortify-functions' "$work/lintian.log" >&2; then
    grep -Eq '^CMAKE_CXX_FLAGS:STRING=.*-D_FORTIFY_SOURCE=[1-9]' "$build_dir/CMakeCache.txt" ||
        fail "the program is built without _FORTIFY_SOURCE"
    echo "lintian finds no checked calls in the program, but it is built with _FORTIFY_SOURCE"
fi
# A library only the program loads, by its full path, needs no run of ldconfig.
if grep -E '^[EWI]: .*maintscript-calls-ldconfig' "$work/lintian.log" >&2; then
    fail "the package runs ldconfig for the program's private library"
fi
echo "lintian: $(grep -c '^[EWIP]: ' "$work/lintian.log" || true) remarks, no errors"

root=$work/root
dpkg -x "$deb" "$root"
# The program needs only the system's libraries; a run path would send the
# loader to look beside it first.
if readelf -d "$root/usr/bin/flaschomat" | grep -E '\((RUNPATH|RPATH)\)' >&2; then
    fail "the installed program carries a run path"
fi
wayland_library=$root/${expected_files[1]#./}
if readelf -d "$wayland_library" | grep -E '\((RUNPATH|RPATH)\)' >&2; then
    fail "the program's Wayland library carries a run path"
fi
# The program finds it by its full path; it links nothing of Wayland itself.
if readelf -d "$root/usr/bin/flaschomat" | grep -E 'NEEDED.*(wayland|Wayland)' >&2; then
    fail "the installed program links a Wayland library"
fi
strings "$root/usr/bin/flaschomat" |
    grep -qxF "../lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/flaschomat/libflaschomat-wayland.so" ||
    fail "the installed program does not look for its Wayland library where the package puts it"
icon=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/org.example.Flaschomat.desktop")
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] ||
    fail "the desktop entry names the icon '$icon', which the package does not hold"
file "$root/usr/share/icons/hicolor/32x32/apps/$icon.png" | grep -q '32 x 32' ||
    fail "the 32x32 icon is not 32 x 32 pixels"
for size in 48 64 128; do
    file "$root/usr/share/icons/hicolor/${size}x$size/apps/$icon.png" | grep -q "$size x $size" ||
        fail "the ${size}x$size icon is not $size x $size pixels"
done

# manual_page PATH: the page as man shows it, with man's and groff's complaints.
manual_page() {
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/$1" 2>&1
}
for page in usr/share/man/man1/flaschomat.1.gz usr/share/man/de/man1/flaschomat.1.gz; do
    text=$(manual_page "$page")
    ! grep -q 'warning' <<<"$text" || fail "man warns about $page: $text"
    grep -q '^FLASCHOMAT(1)' <<<"$text" || fail "$page is not the page flaschomat(1)"
    grep -q 'daten\.dat' <<<"$text" || fail "$page does not name daten.dat"
done
manual_page usr/share/man/de/man1/flaschomat.1.gz | tr -s ' \n' ' ' |
    grep -q 'schreibt den Bestand in eine neue Datei daneben.*an Ort und Stelle neu geschrieben' ||
    fail "the German manual page does not say how daten.dat is saved"

session_begin "$root/usr/bin/flaschomat" "$xwindow"
session_start_program
# Desktops match the window to its desktop entry by the class of WM_CLASS.
wm_class=$(xprop -id "$session_window" WM_CLASS | sed -E 's/.*, "(.*)"$/\1/')
startup_class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/org.example.Flaschomat.desktop")
[ -n "$wm_class" ] && [ "$wm_class" = "$startup_class" ] ||
    fail "the window's class '$wm_class' is not the desktop entry's StartupWMClass '$startup_class'"
# The window offers its icon in every size the package installs as a picture, for title bars at
# any scale and task switchers.
icon_sizes=$(xprop -id "$session_window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' |
    grep -o '[0-9]* x [0-9]*' | sort -n | tr '\n' ' ')
packaged_sizes=$(cd "$root/usr/share/icons/hicolor" && ls -d [0-9]*x[0-9]* | sed 's/x/ x /' |
    sort -n | tr '\n' ' ')
[ "$icon_sizes" = "$packaged_sizes" ] ||
    fail "the window's icon comes in [$icon_sizes], the package's in [$packaged_sizes]"
session_end close
session_expect_stock "0 0"
echo "ok: the unpacked program started, closed cleanly and wrote a 16-byte daten.dat"
