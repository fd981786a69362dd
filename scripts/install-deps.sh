#!/usr/bin/env bash
# Installs with apt-get whatever is missing for the given purposes: run, test, bench.
# A second run finds everything in place and stays quiet.
set -euo pipefail

build_packages=(cmake g++ make pkg-config qt6-base-dev qt6-base-private-dev qt6-wayland-dev libwayland-dev libasound2-dev
    libx11-dev libxcb-xkb-dev libfontconfig-dev libpng-dev)
run_packages=(qt6-qpa-plugins qt6-translations-l10n qt6-wayland fonts-dejavu-core xvfb xauth imagemagick)
test_packages=(libgtest-dev locales xdotool x11-utils desktop-file-utils appstream dpkg-dev file lintian
    adwaita-qt6 qt6-gtk-platformtheme weston dbus dbus-daemon at-spi2-core python3-pyatspi orca openbox
    procps ccache glusterfs-server glusterfs-client iproute2 x11-xserver-utils)
bench_packages=(hyperfine time)

wanted=("${build_packages[@]}" "${run_packages[@]}")
for purpose in "$@"; do
    case "$purpose" in
    run) ;;
    test) wanted+=("${test_packages[@]}") ;;
    bench) wanted+=("${test_packages[@]}" "${bench_packages[@]}") ;;
    *) echo "install-deps: unknown purpose '$purpose' (run, test, bench)" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$package")
done

sudo_if_needed() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_if_needed apt-get update -qq
    sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# The count texts are tested under a German locale as well as under C.
if [[ " $* " == *" test "* || " $* " == *" bench "* ]]; then
    if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
        sudo_if_needed localedef -i de_DE -f UTF-8 de_DE.UTF-8
    fi
fi
