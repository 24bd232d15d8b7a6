#!/usr/bin/env bash
# Window smoke test: runs the game under a virtual X server for a number of frames, grabs the
# screen with ImageMagick while it runs, and checks that the game drew something and quit cleanly.
# usage: window_smoke.sh <path to qv> [output folder]
set -euo pipefail
qv=$(realpath "$1")
out=$(realpath "${2:-.}")
frames=${QV_SMOKE_FRAMES:-240}

xvfb-run -a -s "-screen 0 1600x900x24" bash -c '
  set -euo pipefail
  QV_EXIT_AFTER_FRAMES='"$frames"' SDL_AUDIODRIVER=dummy "'"$qv"'" &
  game=$!
  # Wait for the first frames, then grab the whole virtual screen.
  for _ in $(seq 1 90); do
    sleep 1
    if import -window root "'"$out"'/window_smoke.png" 2>/dev/null &&
       [ "$(convert "'"$out"'/window_smoke.png" -format "%[fx:standard_deviation>0.02]" info:)" = 1 ]; then
      break
    fi
  done
  wait "$game"
'
echo "window smoke: the game exited cleanly; screenshot in $out/window_smoke.png"
[ "$(convert "$out/window_smoke.png" -format '%[fx:standard_deviation>0.02]' info:)" = 1 ]
