#!/usr/bin/env bash
# The demo that `make run` plays without a display: every snapshot has its
# close-up beside it, the same corner of each enlarged by one whole number
# (at least 2), pixel for pixel (each pixel a square block), and that corner
# holds everything the game showed (all that is not the desktop's blue).
#   closeups.sh <program>
set -euo pipefail
program=$(realpath "$1")
root=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d "${TMPDIR:-/tmp}/seesaw-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The game's files (its profile, Qt's runtime folder) go to the test's own
# folder, not to the user's.
mkdir -m 700 "$work/home" "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
# A sanitized program: strict_string_checks reads past the end of the
# counted, unterminated strings that libxkbcommon hands to strndup, a report
# about the check, not about the program (as in tests/e2e/e2e.py).
ASAN_OPTIONS=$(tr ':' '\n' <<<"${ASAN_OPTIONS:-}" | grep -v '^strict_string_checks=' | paste -sd: -) || true
export ASAN_OPTIONS

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

"$root/scripts/run-demo.sh" "$program" "$work/snapshots" >"$work/demo.log" 2>&1 || { cat "$work/demo.log"; fail "the demo"; }
line=$(grep -E "^Close-ups of the game's corner \(([0-9]+)x([0-9]+) at ([0-9]+),([0-9]+)\), ([0-9]+) times as large:$" \
  "$work/demo.log") || { cat "$work/demo.log"; fail "the demo tells no close-up"; }
read -r w h x y factor < <(sed -E 's/.*\(([0-9]+)x([0-9]+) at ([0-9]+),([0-9]+)\), ([0-9]+) times.*/\1 \2 \3 \4 \5/' <<<"$line")
[ "$factor" -ge 2 ] || fail "the close-ups are only $factor times as large"
count=0
for snapshot in "$work"/snapshots/[0-9]-*.png; do
  case "$snapshot" in *-closeup.png) continue ;; esac
  closeup=${snapshot%.png}-closeup.png
  [ -f "$closeup" ] || fail "no close-up beside $(basename "$snapshot")"
  size=$(identify -format '%w %h' "$closeup")
  [ "$size" = "$((w * factor)) $((h * factor))" ] || fail "$(basename "$closeup") is $size, not ${w}x${h} times $factor"
  # Each pixel of the corner is a block of factor x factor in the close-up.
  convert "$snapshot" -crop "${w}x${h}+${x}+${y}" +repage -sample "$((factor * 100))%" "$work/wanted.png"
  differ=$(compare -metric AE "$closeup" "$work/wanted.png" null: 2>&1) || true
  [ "$differ" = 0 ] || fail "$(basename "$closeup") differs from its corner enlarged in $differ pixels"
  # Outside the corner the screen is the desktop's blue alone.
  outside=$(convert "$snapshot" -fill "#3a6ea5" -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))" \
    -fill black +opaque "#3a6ea5" -fill white -opaque "#3a6ea5" -format '%[fx:minima]' info:) || true
  [ "$outside" = 1 ] || fail "$(basename "$snapshot") shows something of the game outside the close-up's corner"
  count=$((count + 1))
done
[ "$count" -ge 5 ] || fail "only $count snapshots"
echo "demo: $count snapshots, each with its close-up, ${w}x${h} at $x,$y, $factor times as large"
