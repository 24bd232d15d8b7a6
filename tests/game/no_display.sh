#!/usr/bin/env bash
# The game started where there is no display at all: it stops at once with status 101 and one
# line that says no display was found and how to run without one, not with a word about the GPU
# surface it never got to.
# usage: no_display.sh <path to qv>
set -uo pipefail
qv=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

env -u DISPLAY -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy timeout 60 "$qv" \
  >"$work/qv.out" 2>"$work/qv.err"
status=$?
fail() { echo "no display: $1"; cat "$work/qv.err"; exit 1; }
[ "$status" = 101 ] || fail "status $status, not 101"
line=$(grep '^window: ' "$work/qv.err") || fail "no line naming the window"
want='window: no display was found (DISPLAY is not set). The game'"'"'s window needs an X display; without one, run it on a virtual display (xvfb-run scripts/run) or render a picture off-screen (scripts/run --shot shot.png).'
[ "$line" = "$want" ] || fail "said: $line"
! grep -q '^surface' "$work/qv.err" || fail "still speaks of the surface"
echo "no display: $line (status $status)"
