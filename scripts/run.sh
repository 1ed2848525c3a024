#!/usr/bin/env bash
# Starts the game on the desktop ($WAYLAND_DISPLAY or $DISPLAY). Without a
# display it plays a short demo on a virtual screen instead and saves
# snapshots of it.
#   scripts/run.sh <program> <folder for the snapshots>
set -euo pipefail

program=$1
snapshots=$2
if [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${DISPLAY:-}" ]; then
  exec "$program"
fi
echo "No display: playing a demo on a virtual screen."
exec "$(dirname "$0")/run-demo.sh" "$program" "$snapshots"
