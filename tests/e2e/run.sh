#!/usr/bin/env bash
# Runs one end-to-end scenario against a copy of the program, on a virtual
# screen of its own, in a fresh folder that is removed afterwards.
#   run.sh <program> <scenario.py> [scenario options]
# SEESAW_E2E_TIMEOUT (seconds, default 240) bounds the whole run.
set -uo pipefail

program=$(realpath "$1") scenario=$2
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/seesaw-e2e.XXXXXX")

cleanup() {
  # The harness ends what it started; if it could not (killed, timed out),
  # every process it listed goes here.
  if [ -f "$work/pids" ]; then
    while read -r pid; do kill -KILL "$pid" 2>/dev/null; done <"$work/pids"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# No byte-code files in the source tree.
export PYTHONDONTWRITEBYTECODE=1
# In the background, so that a signal to this script is handled at once and
# passed on to the harness, which then ends its processes itself.
timeout --kill-after=10 "${SEESAW_E2E_TIMEOUT:-240}" \
  /usr/bin/python3 "$scenario" --program "$program" --work "$work" "$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null; wait "$child"; exit 143' INT TERM HUP
wait "$child"
