#!/usr/bin/env bash
# Renders screenshot scenes at 320 x 180 on the software device and checks each picture: a
# well-formed 320 x 180 PNG, more than one colour, and unlike the default battle unless the scene
# is one of its variants. `reference` renders the default battle the other groups compare with,
# and checks what the tool says: nothing on standard output, and on standard error (among the
# GPU library's own notes) "adapter: <name>", "hdr format: <format>", the GPU line, and last
# "saved <path>", in that order, with no GPU error.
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

shoot() {  # key, file[, a file for the tool's report: its standard output, then its standard error]
  # A shot keeps nothing but its picture: run in an empty working folder, it leaves it empty (no
  # brain, settings, progress, saves, replays or voice cache). Its output goes to a folder beside.
  local work logs left
  work=$(mktemp -d)
  logs=$(mktemp -d)
  if ! (cd "$work" && "$qv" --shot "$2" --scene "$1" --seconds 2 --w 320 --h 180 >"$logs/out" 2>"$logs/err"); then
    echo "scene '$1': qv failed"; cat "$logs/out" "$logs/err"; rm -rf "$work" "$logs"; return 1
  fi
  [[ -z ${3-} ]] || cat "$logs/out" - "$logs/err" <<<"--- standard error" >"$3"
  left=$(ls -A "$work")
  rm -rf "$work" "$logs"
  [[ -z $left ]] || { echo "scene '$1': left in the working folder:" $left; return 1; }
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

# The report of a shot saved at $2 ($1 as shoot wrote it).
check_report() {
  if [[ $(head -n 1 "$1") != "--- standard error" ]]; then
    echo "battle: the shot printed on standard output:"; sed '/^--- standard error$/,$d' "$1"; return 1
  fi
  if grep -qiE 'GPU error|device lost' "$1"; then
    echo "battle: the GPU reported an error:"; cat "$1"; return 1
  fi
  local -a ours want=('^adapter: .+$' '^hdr format: (Rgba16Float|Rgba8Unorm|Rgb10a2Unorm)$' '^GPU: .+$'
                      '^saved ')
  mapfile -t ours < <(sed 1d "$1" | grep -E '^(adapter|hdr format|GPU|saved)[: ]')
  local ok=1 i
  ((${#ours[@]} == ${#want[@]})) || ok=0
  for i in "${!want[@]}"; do [[ ${ours[i]-} =~ ${want[i]} ]] || ok=0; done
  [[ $(tail -n 1 "$1") == "saved $2" ]] || ok=0
  if ((!ok)); then echo "battle: standard error is not the shot's report:"; cat "$1"; return 1; fi
}

if [[ ${1-} == reference ]]; then
  shoot battle "$dir/battle.png" "$dir/battle.report"
  check battle "$dir/battle.png"
  check_report "$dir/battle.report" "$dir/battle.png"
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
