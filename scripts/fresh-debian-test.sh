#!/usr/bin/env bash
# Runs ./run.sh and then ./test.sh as on a fresh Debian machine of the given
# release: debootstrap makes a minimal root, a clean clone of the repository's
# HEAD (not the working tree, with whatever it has that is not committed) goes
# into it, ./run.sh installs what the program needs, builds it and shows its
# window (on a private Xvfb, the root having no display), and the suite runs
# there as root, installing what it needs itself. Whatever either needs but does
# not install shows up here.
#
# usage: scripts/fresh-debian-test.sh [--keep] [--mirror URL] [--no-cache] [--run-only] RELEASE
#   RELEASE       12 or bookworm, 13 or trixie
#   --run-only    ./run.sh alone, without the suite
#   --keep        leave the root behind for a look inside (its mounts are removed all the same)
#   --mirror URL  the Debian mirror (default: http://deb.debian.org/debian)
#   --no-cache    download every package and compile every file anew
# Runs as root (debootstrap, chroot and the mounts need it). Exit status: the suite's.
#
# Unless --no-cache is given, the packages apt downloads and the compiler's cache are kept
# between runs in $FLASCHOMAT_FRESH_CACHE (default /var/cache/flaschomat-fresh-debian), one
# folder a release: the root is still made and filled anew each time, only faster.
set -euo pipefail

keep=false
run_only=false
use_cache=true
mirror=http://deb.debian.org/debian
release=
while [ $# -gt 0 ]; do
    case "$1" in
    --keep) keep=true ;;
    --mirror) mirror=$2; shift ;;
    --no-cache) use_cache=false ;;
    --run-only) run_only=true ;;
    12 | bookworm) release=bookworm ;;
    13 | trixie) release=trixie ;;
    *) echo "usage: $0 [--keep] [--mirror URL] [--no-cache] [--run-only] 12|13" >&2; exit 2 ;;
    esac
    shift
done
[ -n "$release" ] || { echo "usage: $0 [--keep] [--mirror URL] [--no-cache] [--run-only] 12|13" >&2; exit 2; }
case "$release" in
bookworm) version=12 ;;
trixie) version=13 ;;
esac

[ "$(id -u)" -eq 0 ] || { echo "fresh-debian-test: run as root (debootstrap, chroot, mount)" >&2; exit 2; }

source_dir=$(cd "$(dirname "$0")/.." && pwd)
head=$(git -C "$source_dir" rev-parse HEAD)

# Debian 12's debootstrap knows trixie; an older one may not.
if ! command -v debootstrap >/dev/null || [ ! -e "/usr/share/debootstrap/scripts/$release" ]; then
    echo "Installing: debootstrap"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
fi

# Under /var/tmp: the root with its packages and two build trees takes a few gigabytes.
work=$(mktemp -d /var/tmp/flaschomat-fresh-debian.XXXXXX)
root=$work/root
mounted=()

# Every mount of this script, innermost first; a mount something still uses is detached lazily.
# The root is removed only when nothing is mounted under it any more, and never across a
# file-system boundary.
cleanup() {
    local status=$? i entry
    # Whatever the suite left running in the root (it runs nothing else) is ended by its pid.
    for entry in /proc/[0-9]*; do
        if [ "$(readlink "$entry/root" 2>/dev/null)" = "$root" ]; then
            kill -KILL "${entry#/proc/}" 2>/dev/null || true
        fi
    done
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount --lazy "${mounted[i]}" ||
            echo "fresh-debian-test: could not unmount ${mounted[i]}" >&2
    done
    if awk -v root="$root" '$5 == root || index($5, root "/") == 1 { found = 1 } END { exit !found }' \
        /proc/self/mountinfo; then
        echo "fresh-debian-test: something is still mounted under $root; it is left in place" >&2
    elif [ "$keep" = true ]; then
        echo "fresh-debian-test: the root is kept in $root"
    else
        rm -rf --one-file-system "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mount_in_root() {
    local target=$root$2
    mkdir -p "$target"
    mount "${@:3}" "$1" "$target"
    mounted+=("$target")
}

# A mirror that fails (a dropped connection, a file half updated) is tried once more after a
# pause; a second failure ends the run with the mirror named, before any test.
with_one_retry() {
    local what=$1
    shift
    "$@" && return 0
    echo "fresh-debian-test: $what failed; trying once more in 30 s" >&2
    sleep 30
    "$@" && return 0
    echo "fresh-debian-test: $what failed twice: the Debian mirror $mirror (or the network to it) is" \
        "not answering as it should; no test was run. Try again later or give another with --mirror." >&2
    exit 3
}

make_root() {
    rm -rf --one-file-system "$root"
    debootstrap --variant=minbase "$release" "$root" "$mirror"
}
echo "=== debootstrap $release from $mirror into $root ==="
with_one_retry "debootstrap of $release" make_root
# The sources of an installed Debian: the release, its updates and its security fixes.
cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror $release main
deb $mirror $release-updates main
deb http://deb.debian.org/debian-security $release-security main
SOURCES
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The root a mount point of its own, as / is on a machine: the tests that mount in a private
# namespace first make / private, which only a mount point can be.
mount_in_root "$root" / --bind
mount_in_root proc /proc -t proc
mount_in_root sysfs /sys -t sysfs
mount_in_root /dev /dev --bind
mount_in_root /dev/pts /dev/pts --bind
mount_in_root tmpfs /dev/shm -t tmpfs -o mode=1777,nosuid,nodev

chroot_env=(/usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
if [ "$use_cache" = true ]; then
    cache=${FLASCHOMAT_FRESH_CACHE:-/var/cache/flaschomat-fresh-debian}/$release
    mkdir -p "$cache/apt-archives/partial" "$cache/ccache"
    mount_in_root "$cache/apt-archives" /var/cache/apt/archives --bind
    mount_in_root "$cache/ccache" /var/cache/flaschomat-ccache --bind
    # Read by CMake when a build tree is first configured; ccache itself is one of the packages
    # the suite installs.
    chroot_env+=(CCACHE_DIR=/var/cache/flaschomat-ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # A minimal root tells apt to throw its downloads away.
    rm -f "$root/etc/apt/apt.conf.d/docker-clean"
    echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' >"$root/etc/apt/apt.conf.d/10keep-downloads"
fi
# Whether the mirror answers is found before the suite starts: a failure there is the mirror's.
with_one_retry "apt-get update in the root" chroot "$root" "${chroot_env[@]}" apt-get update -qq
if [ "$use_cache" = true ]; then
    # The cache's own tool, which only wraps the compiler: it brings nothing the program or the
    # suite could build or run with.
    with_one_retry "installing ccache" chroot "$root" "${chroot_env[@]}" \
        env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ccache
fi

echo "=== a clean clone of $head ==="
git clone --quiet --no-hardlinks --no-checkout "$source_dir" "$root/root/flaschomat"
git -C "$root/root/flaschomat" checkout --quiet --detach "$head"

# As a new user would: ./run.sh first, from a folder of their own, where the window keeps its
# stock. The program's packages are installed beforehand with the same script, so that a
# mirror's failure is told apart from the program's.
echo "=== the program's packages ==="
with_one_retry "installing the program's packages" \
    chroot "$root" "${chroot_env[@]}" bash -c 'cd /root/flaschomat && scripts/install-deps.sh run'
echo "=== ./run.sh in a new folder ==="
chroot "$root" "${chroot_env[@]}" bash -c 'mkdir /root/stock && cd /root/stock && /root/flaschomat/run.sh'
[ "$(stat -c %s "$root/root/stock/daten.dat")" = 16 ] ||
    { echo "fresh-debian-test: ./run.sh left no 16-byte daten.dat" >&2; exit 1; }
picture=$(chroot "$root" "${chroot_env[@]}" identify -format '%m %w %h' /root/flaschomat/build/flaschomat.png) ||
    picture=
read -r format width height <<<"$picture"
[ "${format:-}" = PNG ] && [ "${width:-0}" -ge 300 ] && [ "${height:-0}" -ge 300 ] ||
    { echo "fresh-debian-test: ./run.sh took no picture of the window ($picture)" >&2; exit 1; }
echo "the window's picture: $width x $height"
echo "=== ./run.sh showed the window and saved the stock on Debian $version ==="
if [ "$run_only" = true ]; then
    exit 0
fi

# The packages first, as ./test.sh would install them, so that a mirror's failure is told apart
# from a test's; ./test.sh then finds them in place.
echo "=== the suite's packages ==="
with_one_retry "installing the suite's packages" \
    chroot "$root" "${chroot_env[@]}" bash -c 'cd /root/flaschomat && scripts/install-deps.sh test'

echo "=== ./test.sh as root in the fresh Debian $version root ==="
started=$SECONDS
chroot "$root" "${chroot_env[@]}" bash -c 'cd /root/flaschomat && ./test.sh'
echo "=== the suite passed on a fresh Debian $version root in $((SECONDS - started)) s ==="

# A desktop brings many more fonts (a Wayland desktop pulls in the Noto families, which then
# stand in for "sans-serif"); the tests that measure text must give the same answer there.
echo "=== the fast tests again with a desktop's fonts (Noto) installed ==="
with_one_retry "installing the Noto fonts" chroot "$root" "${chroot_env[@]}" \
    env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq fonts-noto-core fonts-noto-ui-core
chroot "$root" "${chroot_env[@]}" bash -c \
    'fc-match sans-serif && cd /root/flaschomat && ctest --preset fast -j "$(nproc)"'
echo "=== the fast tests passed with the Noto fonts on Debian $version ==="
