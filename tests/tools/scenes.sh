#!/usr/bin/env bash
# Renders screenshot scenes at 320 x 180 on the software device and checks each picture: a
# well-formed 320 x 180 PNG, more than one colour, and unlike the default battle unless the scene
# is one of its variants. `reference` renders the default battle the other groups compare with.
#
#   scenes.sh <qv> <folder> reference
#   scenes.sh <qv> <folder> <key>...
# A key ending in "=" is a variant of the default battle; one ending in "~" shows a single colour
# by design (a sheet page past the end).
set -euo pipefail
qv=${1:?usage: scenes.sh <qv> <folder> reference|<key>...}
dir=${2:?usage: scenes.sh <qv> <folder> reference|<key>...}
shift 2
mkdir -p "$dir"
export SDL_AUDIODRIVER=dummy
start=$(date +%s%N)

shoot() {  # key, file
  # The scenes write nothing but the picture; a scratch working folder keeps it that way.
  local work
  work=$(mktemp -d)
  if ! (cd "$work" && "$qv" --shot "$2" --scene "$1" --seconds 2 --w 320 --h 180 >"$work/log" 2>&1); then
    echo "scene '$1': qv failed"; cat "$work/log"; rm -rf "$work"; return 1
  fi
  rm -rf "$work"
}

check() {  # key, file, single colour expected
  local info
  info=$(identify -format '%m %w %h %k' "$2" 2>&1) || { echo "scene '$1': not a readable picture: $info"; return 1; }
  read -r format w h colours <<<"$info"
  [[ $format == PNG && $w == 320 && $h == 180 ]] || { echo "scene '$1': $info"; return 1; }
  if [[ ${3-} == single ]]; then
    ((colours == 1)) || { echo "scene '$1': $colours colours, one expected"; return 1; }
  else
    ((colours > 1)) || { echo "scene '$1': one colour"; return 1; }
  fi
}

if [[ ${1-} == reference ]]; then
  shoot battle "$dir/battle.png"
  check battle "$dir/battle.png"
  exit 0
fi

fail=0
for entry in "$@"; do
  key=${entry%[=~]}
  file="$dir/scene_${key:-empty}.png"
  single=
  [[ $entry == *~ ]] && single=single
  shoot "$key" "$file" && check "$key" "$file" $single || { fail=1; continue; }
  [[ $entry == *= || $entry == *~ ]] && continue
  differing=$(compare -metric AE "$file" "$dir/battle.png" /dev/null 2>&1 || true)
  if [[ $differing == 0 ]]; then echo "scene '$key': the same picture as the default battle"; fail=1; fi
done
echo "scenes $*: $(( ($(date +%s%N) - start) / 1000000 )) ms"
exit $fail
