#!/usr/bin/env bash
# The game on a private virtual X server that goes away under it: the game must notice within a
# few seconds and end as if its window had been closed (status 0), not go on drawing into a dead
# display at full speed.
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
Xvfb -displayfd 3 -screen 0 1280x720x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "display lost: Xvfb did not start"; exit 1; }

# The game keeps its small files in the working directory: a scratch one.
cd "$work"
DISPLAY=":$(cat "$work/display")" SDL_AUDIODRIVER=dummy "$qv" >"$work/qv.out" 2>"$work/qv.err" &
game=$!
# The GPU line comes once the window shows; then let it draw for a moment.
for _ in $(seq 1 240); do
  grep -q "^GPU:" "$work/qv.err" 2>/dev/null && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.5
done
grep -q '^GPU:' "$work/qv.err" || { echo "display lost: the game did not start"; cat "$work/qv.err"; exit 1; }
sleep 2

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
if [ "$status" != 0 ]; then
  # The game's status, and what it said last, as a script that stops at a failed program ends:
  # the sanitizer build's retry tells a crash of the leak checker's tracer at exit apart so.
  echo "display lost: the game should end as if its window closed (status 0); it said:"
  cat "$work/qv.err"
  exit "$status"
fi
cat "$work/qv.err"
