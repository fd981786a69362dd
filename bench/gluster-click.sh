#!/usr/bin/env bash
# Times a click on a GlusterFS volume: the click benchmark in a folder on one FUSE mount of a
# volume on loopback, alone and then beside a second copy of the program on the volume's other
# mount, as on two machines of a household. Prints the two lines of figures; exits with 77 and a
# line that says why when the volume cannot be brought up here (tests/support/gluster-volume.sh).
#
#   bench/gluster-click.sh BIN_DIR CLICKS [PARENT]
#
# The brick lies in a new folder under PARENT (default /var/tmp), so that its flushes cost what
# they cost on that disk.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin_dir=$(cd "${1:?usage: gluster-click.sh BIN_DIR CLICKS}" && pwd)
clicks=${2:?usage: gluster-click.sh BIN_DIR CLICKS [PARENT]}
parent=${3:-/var/tmp}
source "$here/../scripts/headless.sh"
source "$here/../tests/support/gluster-volume.sh"

gluster_enter_namespaces "the click on a GlusterFS volume" "$0" "$@"

work=$(mktemp -d -p "$parent")
cleanup() {
    gluster_volume_stop
    rm -rf "$work"
}
trap cleanup EXIT
if ! gluster_volume_start "$work"; then
    tail -n 30 "$work"/gluster/log/*.log >&2 || true
    echo "gluster-click: the GlusterFS volume did not come up" >&2
    exit 1
fi

# click_in FOLDER [SECOND_FOLDER]: the click benchmark in a new folder FOLDER/NAME; with
# SECOND_FOLDER, a second copy of the program runs in SECOND_FOLDER/NAME.
click_in() {
    local name second=()
    name=$(basename "$(mktemp -u -p "$1" bench-XXXXXX)")
    mkdir "$1/$name"
    [ $# -lt 2 ] || second=("$bin_dir/../flaschomat" "$2/$name")
    (cd "$1/$name" && QT_QPA_PLATFORM=offscreen "$bin_dir/flaschomat_bench_click" "$clicks" \
        ${second[@]+"${second[@]}"})
    rm -rf "${1:?}/$name"
}

echo "alone $(click_in "$GLUSTER_MOUNT_A")"
echo "beside $(click_in "$GLUSTER_MOUNT_A" "$GLUSTER_MOUNT_B")"
