#!/usr/bin/env bash
# Runs a command on a private Xvfb with a private session bus and accessibility bus, as a desktop
# with a screen reader would offer them, and passes on its exit status. Qt 6.4 sends
# accessibility events only while its bridge to that bus is enabled; a test that records the
# events in its own process (QAccessible::installUpdateHandler) keeps them from the bus, so
# nothing outside the test sees them, and no screen reader is needed.
# usage: with-accessibility.sh COMMAND [ARG...]
# Exit status: the command's, or 77 (skipped) when the buses cannot start.
set -euo pipefail

launcher=/usr/libexec/at-spi-bus-launcher
if [ -z "${FLASCHOMAT_PRIVATE_SESSION_BUS:-}" ]; then
    for tool in dbus-run-session "$launcher"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is missing (scripts/install-deps.sh test)"
            exit 77
        fi
    done
    exec env FLASCHOMAT_PRIVATE_SESSION_BUS=1 dbus-run-session -- bash "$0" "$@"
fi

source "$(dirname "$0")/../../scripts/headless.sh"
runtime=$(mktemp -d)
launcher_pid=
cleanup() {
    end_child "$launcher_pid"
    xvfb_stop
    rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$runtime QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
xvfb_start
"$launcher" --launch-immediately >/dev/null 2>&1 &
launcher_pid=$!
"$@"
