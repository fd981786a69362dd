#!/usr/bin/env bash
# Runs a command on a private Xvfb and passes on its exit status.
# usage: on-xvfb.sh COMMAND [ARG...]
set -euo pipefail
source "$(dirname "$0")/../../scripts/headless.sh"
trap xvfb_stop EXIT
xvfb_start
"$@"
