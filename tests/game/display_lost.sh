#!/usr/bin/env bash
# The game on a private virtual X server that goes away under it, in the middle of a skirmish:
# the game must notice within a few seconds and end as if its window had been closed (status 0,
# the match's learning kept in brain.bin), not go on drawing into a dead display at full speed.
# usage: display_lost.sh <path to qv>
set -uo pipefail
qv=$(realpath "$1")
work=$(mktemp -d)
xvfb=
game=
cleanup() {
  [ -n "$game" ] && kill -9 "$game" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display number and writes it to descriptor 3 once it listens.
Xvfb -displayfd 3 -screen 0 1600x900x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "display lost: Xvfb did not start"; exit 1; }

# The game keeps its small files in the working directory: a scratch one. Scripted clicks on
# Skirmish and START (window pixels of the 1600 x 900 window) start a match against the neural
# player; QV_CLOCKS reports the match's first frame.
cd "$work"
DISPLAY=":$(cat "$work/display")" SDL_AUDIODRIVER=dummy QV_CLOCKS=1 \
  QV_TEST_CLICKS="0:150:225,1:150:570" "$qv" >"$work/qv.out" 2>"$work/qv.err" &
game=$!
for _ in $(seq 1 1200); do
  grep -q "^clocks:" "$work/qv.err" 2>/dev/null && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.1
done
grep -q '^clocks:' "$work/qv.err" || { echo "display lost: no match started"; cat "$work/qv.err"; exit 1; }

kill "$xvfb"
wait "$xvfb" 2>/dev/null
xvfb=
start=$(date +%s.%N)
for _ in $(seq 1 100); do
  kill -0 "$game" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$game" 2>/dev/null; then
  echo "display lost: the game still runs 10 s after its X server went away"
  exit 1
fi
wait "$game"
status=$?
game=
took=$(echo "$(date +%s.%N) - $start" | bc)
echo "display lost: the game ended ${took} s after its X server went away, status $status"
cat "$work/qv.err"
[ "$status" = 0 ] || { echo "display lost: the game should end as if its window closed (status 0)"; exit 1; }
# Only the match writes brain.bin (the menu's background battle never does): it is there when the
# match's learning was kept, as a closed window keeps it.
[ -s "$work/brain.bin" ] ||
  { echo "display lost: the match's learning was not saved (no brain.bin)"; exit 1; }
