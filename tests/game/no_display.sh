#!/usr/bin/env bash
# The game started where there is no display at all, or where DISPLAY names one that is not there:
# it stops at once with status 101, and its standard error holds one line, the game's own, that
# says no display was found and how to run without one: no word about the GPU surface it never
# got to, nor the window library's complaints about the other kinds of display it would try.
# usage: no_display.sh <path to qv>
set -uo pipefail
qv=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "no display: $1"; cat "$work/qv.err"; exit 1; }
# An X display number no server listens on, kept free while the game tries it: other tests start
# virtual displays beside this one, and an X server takes no number whose lock file names a living
# process. Far above the numbers those servers begin their search at.
free=
for n in $(seq 3100 3199); do
  [ -e "/tmp/.X11-unix/X$n" ] && continue
  if (set -o noclobber; printf '%10d\n' $$ >"/tmp/.X$n-lock") 2>/dev/null; then free=$n; break; fi
done
[ -n "$free" ] || { echo "no display: no free X display number in 3100-3199"; exit 1; }
trap 'rm -rf "$work" "/tmp/.X$free-lock"' EXIT
how='. The game'"'"'s window needs an X display; without one, run it on a virtual display (xvfb-run scripts/run, or xvfb-run build/qv once it is built) or render a picture off-screen (scripts/run --shot shot.png, or build/qv --shot shot.png).'
for display in "" ":$free"; do
  if [ -z "$display" ]; then
    unset_display=(-u DISPLAY)
    want="window: no display was found (DISPLAY is not set)$how"
  else
    unset_display=("DISPLAY=$display")
    want="window: no display was found: the X display \"$display\" could not be opened$how"
  fi
  # Without XDG_RUNTIME_DIR the window library's Wayland side complains when it is tried.
  env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR "${unset_display[@]}" \
    SDL_AUDIODRIVER=dummy timeout 60 "$qv" >"$work/qv.out" 2>"$work/qv.err"
  status=$?
  [ "$status" = 101 ] || fail "status $status, not 101"
  [ "$(cat "$work/qv.err")" = "$want" ] || fail "said more or otherwise than the game's line"
  echo "no display: $want (status $status)"
done
