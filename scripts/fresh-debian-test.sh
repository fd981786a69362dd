#!/usr/bin/env bash
# Runs ./test.sh as on a fresh Debian 12 machine: debootstrap makes a minimal
# bookworm root, a clean clone of the repository's HEAD (not the working tree,
# with whatever it has that is not committed) goes into it, and the suite runs
# there as root, installing what it needs itself. Whatever the suite needs but
# does not install shows up here.
#
# usage: scripts/fresh-debian-test.sh [--keep] [--mirror URL]
#   --keep        leave the root behind for a look inside (its mounts are removed all the same)
#   --mirror URL  the Debian mirror (default: http://deb.debian.org/debian)
# Runs as root (debootstrap, chroot and the mounts need it). Exit status: the suite's.
set -euo pipefail

keep=false
mirror=http://deb.debian.org/debian
while [ $# -gt 0 ]; do
    case "$1" in
    --keep) keep=true ;;
    --mirror) mirror=$2; shift ;;
    *) echo "usage: $0 [--keep] [--mirror URL]" >&2; exit 2 ;;
    esac
    shift
done

[ "$(id -u)" -eq 0 ] || { echo "fresh-debian-test: run as root (debootstrap, chroot, mount)" >&2; exit 2; }

source_dir=$(cd "$(dirname "$0")/.." && pwd)
head=$(git -C "$source_dir" rev-parse HEAD)

if ! command -v debootstrap >/dev/null; then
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

echo "=== debootstrap bookworm from $mirror into $root ==="
debootstrap --variant=minbase bookworm "$root" "$mirror"
# The sources of an installed Debian 12: the release, its updates and its security fixes.
cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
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

echo "=== a clean clone of $head ==="
git clone --quiet --no-hardlinks --no-checkout "$source_dir" "$root/root/flaschomat"
git -C "$root/root/flaschomat" checkout --quiet --detach "$head"

echo "=== ./test.sh as root in the fresh root ==="
chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd /root/flaschomat && ./test.sh'
echo "=== the suite passed on a fresh Debian 12 root ==="
