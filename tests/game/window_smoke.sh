#!/usr/bin/env bash
# Window smoke test: runs the game twice under a virtual X server, grabbing the screen with
# ImageMagick while it runs. The first run must show the main menu over the background battle;
# the second clicks Skirmish and START through scripted clicks (QV_TEST_CLICKS) and must leave
# the menu for a match. Once the wanted screen shows (or after two minutes) the game is asked to
# quit as a desktop would ask it (SIGTERM), and it must quit cleanly. A fixed frame budget is no
# good here: the software renderer draws a frame in tens of milliseconds, so a short budget can end
# the game between two screen grabs.
# usage: window_smoke.sh <path to qv> [output folder]
set -euo pipefail
qv=$(realpath "$1")
out=$(realpath "${2:-.}")

# The window is 1600 x 900, so the menu's scale is 900 / 1080. The orange "Tessaline" subtitle
# stands at (70, 132); the Skirmish button at (67, 208), START at (67, 550).
cat > "$out/window_smoke_check.sh" <<'CHECK'
#!/usr/bin/env bash
# usage: window_smoke_check.sh <png> menu|match: prints 1 when the picture is what is wanted.
busy=$(convert "$1" -format '%[fx:standard_deviation>0.02]' info:)
orange=$(convert "$1" -crop 200x40+60+118 +repage \
         -fx 'r>0.7 && b<0.45 && r-b>0.35 ? 1 : 0' -format '%[fx:mean>0.01]' info:)
if [ "$2" = menu ]; then want=1; else want=0; fi
[ "$busy" = 1 ] && [ "$orange" = "$want" ] && echo 1 || echo 0
CHECK
chmod +x "$out/window_smoke_check.sh"

# run <name> <menu|match> [clicks]
run() {
  xvfb-run -a -s "-screen 0 1600x900x24" bash -c '
    set -euo pipefail
    QV_TEST_CLICKS="'"${3:-}"'" SDL_AUDIODRIVER=dummy "'"$qv"'" &
    game=$!
    for _ in $(seq 1 120); do
      sleep 1
      if import -window root "'"$out/$1"'.png" 2>/dev/null &&
         [ "$("'"$out"'/window_smoke_check.sh" "'"$out/$1"'.png" '"$2"')" = 1 ]; then
        break
      fi
      kill -0 "$game" 2>/dev/null || break
    done
    kill -TERM "$game" 2>/dev/null || true
    for _ in $(seq 1 60); do kill -0 "$game" 2>/dev/null || break; sleep 0.5; done
    if kill -0 "$game" 2>/dev/null; then
      kill -9 "$game"
      echo "window smoke: '"$1"' did not quit within 30 s of being asked"
      exit 1
    fi
    wait "$game"
  '
  echo "window smoke: $1 exited cleanly; screenshot in $out/$1.png"
  [ "$("$out/window_smoke_check.sh" "$out/$1.png" "$2")" = 1 ] ||
    { echo "window smoke: $1 does not show the $2 screen"; exit 1; }
}

run window_smoke menu
run window_smoke_skirmish match "1:150:225,3:150:570"
