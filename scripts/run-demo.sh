#!/usr/bin/env bash
# A short game on a virtual X screen (Xvfb), played with real synthetic
# input: the weight is thrown onto the seesaw's raised end a few times,
# building a stack, and PNG snapshots show how it went: each of the whole
# screen, and beside it (<name>-closeup.png) the corner where the game
# plays, enlarged by a whole number, each pixel a square block.
#   scripts/run-demo.sh <program> <folder for the snapshots>
set -euo pipefail

program=$(realpath "$1")
mkdir -p "$2"
snapshots=$(realpath "$2")
work=$(mktemp -d)
xvfb_pid=""
game_pid=""

cleanup() {
  [ -z "$game_pid" ] || kill "$game_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "run-demo: $*" >&2
  exit 1
}

# ------------------------------------------------------- the virtual screen
# Xvfb picks a free display number itself and writes it to fd 3.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local n
  for _ in $(seq 100); do
    n=$(cat "$work/display" 2>/dev/null || true)
    if [ -n "$n" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      export DISPLAY=":$n"
      return 0
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "no virtual screen could be started: $(cat "$work/xvfb.log")"
}

# ------------------------------------------------------------- the windows
# "x y width height" of the game's window with that name, empty when it has none.
geometry() {
  xwininfo -name "$1" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF }
    END { if (w != "") print x, y, w, h }'
}

# Waits until `test` holds, up to `seconds`; false when it did not.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while ! "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

windows_up() { [ -n "$(geometry Form1)" ] && [ -n "$(geometry Form4)" ]; }
performer_flying() { [ "$(geometry Form2 | cut -d' ' -f4)" = 33 ]; }
performer_on_seesaw() { [ "$(geometry Form2)" = "0 $((ground - 29)) 12 27" ]; }

snapshots_taken=()
snapshot() {
  import -window root "$snapshots/$1.png"
  snapshots_taken+=("$snapshots/$1.png")
  echo "  $snapshots/$1.png"
}

pause() { sleep 0.05; }

# The close-ups: the part of the screen that the game's windows covered in
# any snapshot (what differs from the desktop's blue), with a margin, the
# same for all, enlarged by the largest whole number that fits the screen.
closeups() {
  local left=1280 top=800 right=0 bottom=0 box w h x y f
  for f in "${snapshots_taken[@]}"; do
    box=$(convert "$f" -fill black +opaque "#3a6ea5" -fill white -opaque "#3a6ea5" -negate -trim \
      -format '%w %h %X %Y' info: 2>/dev/null) || continue
    read -r w h x y <<<"${box//+/}"
    [ "$w" -gt 1 ] || continue
    ((x < left)) && left=$x
    ((y < top)) && top=$y
    ((x + w > right)) && right=$((x + w))
    ((y + h > bottom)) && bottom=$((y + h))
  done
  ((right > left)) || return 0
  left=$((left > 8 ? left - 8 : 0)) top=$((top > 8 ? top - 8 : 0))
  right=$((right + 8 < 1280 ? right + 8 : 1280)) bottom=$((bottom + 8 < 800 ? bottom + 8 : 800))
  w=$((right - left)) h=$((bottom - top))
  local factor=$((1280 / w < 800 / h ? 1280 / w : 800 / h))
  ((factor >= 1)) || factor=1
  echo "Close-ups of the game's corner (${w}x${h} at ${left},${top}), ${factor} times as large:"
  for f in "${snapshots_taken[@]}"; do
    convert "$f" -crop "${w}x${h}+${left}+${top}" +repage -sample "$((factor * 100))%" "${f%.png}-closeup.png"
    echo "  ${f%.png}-closeup.png"
  done
}

# Carries the weight from its home so that its top-left corner stands at
# (left, ground - height), in steps, and lets go. The drag starts with the
# first move while the button is held and follows the pointer from there.
throw_weight() {
  local left=$1 top=$((ground - $2))
  local wx wy
  read -r wx wy _ _ < <(geometry Form4)
  local gx=$((wx + 6)) gy=$((wy + 8))  # inside the weight's outline
  xdotool mousemove "$gx" "$gy"; pause
  xdotool mousedown 1; pause
  xdotool mousemove $((gx + 1)) "$gy"; pause
  local dx=$((left - wx)) dy=$((top - wy)) i
  for i in $(seq 8); do
    xdotool mousemove $((gx + 1 + dx * i / 8)) $((gy + dy * i / 8)); pause
  done
  xdotool mouseup 1
}

# Throws and waits until the performer it launched has come down and the
# next one stands on the seesaw.
throw_and_land() {
  throw_weight "$1" "$2"
  wait_for 10 performer_flying || return 0  # the weight missed the seesaw
  [ -z "${3:-}" ] || { sleep "$3"; snapshot "$4"; }
  wait_for 30 performer_on_seesaw || fail "the performer did not come back to the seesaw"
}

# ------------------------------------------------------------------- demo
command -v Xvfb >/dev/null || fail "Xvfb is missing (scripts/install-deps.sh run)"
start_xvfb
# A blue desktop, so that the black outlines show.
convert -size 8x8 "xc:#3a6ea5" "$work/desktop.png"
display -window root "$work/desktop.png" >/dev/null 2>&1 || true

# A copy of its own, so that the demo's record stays out of the build.
cp "$program" "$work/"
"$work/$(basename "$program")" >"$work/game.log" 2>&1 &
game_pid=$!
wait_for 15 windows_up || fail "the game's windows did not appear: $(cat "$work/game.log")"
read -r _ seesaw_top _ seesaw_height < <(geometry Form1)
ground=$((seesaw_top + seesaw_height))
sleep 0.5

echo "Snapshots of a short game on a virtual screen:"
snapshot 1-start
# Throws that build a stack, worked out on the simulated desktop: where the
# weight's left edge strikes the raised end (pixels from the screen's left)
# and how high above the ground its top was let go. Each flight depends on
# these two numbers alone, so they replay exactly.
throw_and_land 72 100 0.6 2-flight
throw_and_land 72 105
throw_and_land 72 111
throw_and_land 72 123
throw_and_land 72 135
sleep 0.5
snapshot 3-stack

# A press on the bottom performer shows the balloon with the count. It is
# found on the row above the ground: the first light pixel there (each
# channel 128 or more, as every performer's colour) that is not the
# seesaw's silver.
import -window root "$work/stack.png"
stack_x=$(convert "$work/stack.png" -crop "1280x1+0+$((ground - 2))" -depth 8 txt:- |
  awk -F'[^0-9]+' 'x == "" && NR > 1 && $3 >= 128 && $4 >= 128 && $5 >= 128 &&
                   !($3 == 192 && $4 == 192 && $5 == 192) { x = $1 } END { print x }')
if [ -n "$stack_x" ]; then
  xdotool mousemove $((stack_x + 2)) $((ground - 2)); pause
  xdotool mousedown 1
  sleep 0.5
  snapshot 4-balloon
  xdotool mouseup 1
fi

# A right click on the seesaw's stand opens the menu.
xdotool mousemove 45 $((ground - 2)); pause
xdotool click 3
sleep 0.5
snapshot 5-menu
xdotool key Escape
sleep 0.3

kill -0 "$game_pid" 2>/dev/null || fail "the game ended by itself: $(cat "$work/game.log")"
closeups
echo "Done: the game and the virtual screen are closed now."
