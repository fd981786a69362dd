# Shell functions for a GlusterFS volume on loopback, mounted twice with the
# FUSE client: each mount stands for one machine of a household that keeps its
# folder on the volume. Source after scripts/headless.sh.
#
# glusterd and the daemons it starts write to fixed places of the host, some
# whatever its options say:
# - /var/lib/glusterd: its state (volumes, peers, its UUID), hook scripts it
#   runs, and geo-replication and shared-storage folders it makes at start;
# - /var/run/gluster (/run/gluster): brick pid files and the bricks' sockets;
# - /var/run/glusterd.socket: the socket the gluster command talks to;
# - /var/log/glusterfs: its log, the bricks', the FUSE clients' and the
#   gluster command's.
# It also runs geo-replication's helper, gsyncd, to write settings into
# /var/lib/glusterd at every start.
# So it all runs in namespaces of the test's own. In a mount namespace,
# folders of the test's own are bound over the three folders, and the command
# socket is given a place of its own: nothing of the host's is read or written,
# no hook script of the host's runs, and the FUSE mounts are seen by the test
# alone. A network namespace has a loopback of its own, so port 24007 is free
# and a glusterd the user runs is never reached. In a PID namespace the
# daemons that glusterd forks end with the test, whatever happens to it.
#
# usage: gluster_enter_namespaces WHAT_GOES_UNCHECKED "$0" "$@"
#            first thing in the test: runs the test again inside the
#            namespaces, or exits with 77 (skipped) naming what goes unchecked
#            when root, FUSE, namespaces or GlusterFS are missing
#        gluster_volume_start FOLDER
#            the volume with its brick in FOLDER/gluster, mounted at
#            GLUSTER_MOUNT_A and GLUSTER_MOUNT_B (FOLDER/machine-a, -b); sets
#            GLUSTER_BRICK (the brick's folder) and GLUSTER_BRICK_PID
#        gluster_volume_stop
#            unmounts, ends what gluster_volume_start started, by its PIDs,
#            and removes FOLDER/gluster

gluster_volume_name=household
# glusterd refuses a brick on 127.0.0.1, but takes another address of the
# namespace's own loopback.
gluster_address=127.0.0.2
gluster_fuse_magic=65735546

# gluster_enter_namespaces WHAT SCRIPT ARG...
gluster_enter_namespaces() {
    local what=$1
    shift
    [ -z "${FLASCHOMAT_GLUSTER_NAMESPACES:-}" ] || return 0
    local missing=
    if [ "$(id -u)" -ne 0 ]; then
        missing="root (GlusterFS bricks and FUSE mounts need it)"
    elif [ ! -c /dev/fuse ]; then
        missing="FUSE (/dev/fuse)"
    elif ! command -v glusterd >/dev/null || ! command -v glusterfs >/dev/null ||
        ! command -v gluster >/dev/null; then
        missing="GlusterFS (scripts/install-deps.sh test installs glusterfs-server and glusterfs-client)"
    elif [ ! -d /var/lib/glusterd ] || [ ! -d /var/run/gluster ] || [ ! -d /var/log/glusterfs ]; then
        missing="GlusterFS's folders (glusterfs-server makes them)"
    elif ! unshare --mount --net --pid --fork true 2>/dev/null; then
        missing="private mount, network and PID namespaces (unshare)"
    fi
    if [ -n "$missing" ]; then
        echo "SKIP: no $missing: $what goes unchecked"
        exit 77
    fi
    # --kill-child: a time limit that ends the test ends the namespace's first
    # process, and with it every process of the namespace.
    exec unshare --mount --net --pid --fork --kill-child --mount-proc --propagation private \
        env FLASCHOMAT_GLUSTER_NAMESPACES=1 bash "$@"
}

gluster_cli() {
    gluster --mode=script --glusterd-sock="$gluster_dir/glusterd.socket" \
        --log-file="$gluster_dir/log/cli.log" "$@"
}

gluster_glusterd_answers() {
    gluster_cli volume list >/dev/null 2>&1
}

gluster_is_mounted() {
    [ "$(stat -f -c %t "$1" 2>/dev/null)" = "$gluster_fuse_magic" ]
}

# gluster_mount FOLDER: a FUSE client in the foreground, so that its PID is the
# one it keeps.
gluster_mount() {
    local folder=$1 pid
    mkdir -p "$folder"
    glusterfs --no-daemon --volfile-server="$gluster_address" \
        --volfile-id="$gluster_volume_name" --log-file="$gluster_dir/log/$(basename "$folder").log" \
        "$folder" >/dev/null 2>&1 &
    pid=$!
    gluster_client_pids+=("$pid")
    wait_until 10 ready_or_ended "$pid" gluster_is_mounted "$folder" && ! process_ended "$pid"
}

# gluster_volume_start FOLDER
gluster_volume_start() {
    local folder=$1 pid_file bound gsyncd
    gluster_dir=$folder/gluster
    gluster_client_pids=() gluster_bound=()
    GLUSTERD_PID= GLUSTER_BRICK_PID=
    GLUSTER_BRICK=$gluster_dir/brick
    GLUSTER_MOUNT_A=$folder/machine-a
    GLUSTER_MOUNT_B=$folder/machine-b
    mkdir -p "$gluster_dir"/{state,run,log} "$GLUSTER_BRICK"

    for bound in state:/var/lib/glusterd run:/var/run/gluster log:/var/log/glusterfs; do
        mount --bind "$gluster_dir/${bound%%:*}" "${bound#*:}" || return 1
        gluster_bound+=("${bound#*:}")
    done
    # At start glusterd runs geo-replication's helper a dozen times to write its settings: seconds
    # of Python on a busy machine. Where the helper cannot be run (ENOENT, as for a script whose
    # interpreter is missing), glusterd takes geo-replication as not installed and leaves it out.
    gsyncd=$(glusterfsd --print-libexecdir)/gsyncd
    if [ -x "$gsyncd" ]; then
        printf '#!/nonexistent/geo-replication-left-out\n' >"$gluster_dir/no-gsyncd"
        chmod +x "$gluster_dir/no-gsyncd"
        mount --bind "$gluster_dir/no-gsyncd" "$gsyncd" || return 1
        gluster_bound+=("$gsyncd")
    fi
    ip link set lo up && ip address replace "$gluster_address/8" dev lo || return 1
    cat >"$gluster_dir/glusterd.vol" <<EOF
volume management
    type mgmt/glusterd
    option working-directory /var/lib/glusterd
    option glusterd-sockfile $gluster_dir/glusterd.socket
    option transport-type socket
    option transport.socket.listen-port 24007
    option ping-timeout 0
    option event-threads 1
end-volume
EOF
    glusterd --no-daemon --volfile="$gluster_dir/glusterd.vol" \
        --log-file="$gluster_dir/log/glusterd.log" >/dev/null 2>&1 &
    GLUSTERD_PID=$!
    server_ready glusterd "$GLUSTERD_PID" "$gluster_dir/log/glusterd.log" gluster_glusterd_answers ||
        return 1
    gluster_cli volume create "$gluster_volume_name" "$gluster_address:$GLUSTER_BRICK" force \
        >/dev/null || return 1
    gluster_cli volume start "$gluster_volume_name" >/dev/null || return 1
    # glusterd names the file after the brick's address and path.
    pid_file=$gluster_address-${GLUSTER_BRICK#/}
    pid_file=/var/run/gluster/vols/$gluster_volume_name/${pid_file//\//-}.pid
    wait_until 10 test -s "$pid_file" || {
        echo "gluster-volume: the brick wrote no pid file" >&2
        return 1
    }
    GLUSTER_BRICK_PID=$(<"$pid_file")
    gluster_mount "$GLUSTER_MOUNT_A" && gluster_mount "$GLUSTER_MOUNT_B" || {
        echo "gluster-volume: the volume could not be mounted" >&2
        return 1
    }
}

# gluster_volume_stop: also after a start that failed halfway.
gluster_volume_stop() {
    local pid folder bound
    [ -n "${gluster_dir:-}" ] || return 0
    # A brick a test has stopped ends only once it runs on.
    [ -z "${GLUSTER_BRICK_PID:-}" ] || kill -CONT "$GLUSTER_BRICK_PID" 2>/dev/null || true
    for pid in ${gluster_client_pids[@]+"${gluster_client_pids[@]}"}; do end_child "$pid"; done
    for folder in "${GLUSTER_MOUNT_A:-}" "${GLUSTER_MOUNT_B:-}"; do
        ! gluster_is_mounted "$folder" || umount --lazy "$folder" || true
    done
    if [ -n "${GLUSTER_BRICK_PID:-}" ]; then
        kill "$GLUSTER_BRICK_PID" 2>/dev/null || true
        wait_until 10 process_ended "$GLUSTER_BRICK_PID" || kill -KILL "$GLUSTER_BRICK_PID" 2>/dev/null || true
    fi
    end_child "${GLUSTERD_PID:-}"
    for bound in ${gluster_bound[@]+"${gluster_bound[@]}"}; do umount "$bound" || true; done
    rm -rf "$gluster_dir"
    gluster_dir= GLUSTER_BRICK_PID= GLUSTERD_PID=
    gluster_client_pids=() gluster_bound=()
}
