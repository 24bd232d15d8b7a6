#!/usr/bin/env bash
# Renders screenshot scenes at 320 x 180 on the software device and checks each picture: a
# well-formed 320 x 180 PNG, more than one colour, and unlike the default battle unless the scene
# is one of its variants. `reference` renders the default battle the other groups compare with
# through the game's own `qv --shot`, and checks what the tool says: nothing on standard output,
# and on standard error (among the GPU library's own notes) "adapter: <name>", "hdr format:
# <format>", the GPU line, and last "saved <path>", in that order, with no GPU error. The other
# scenes are rendered by scene_shots, one process for them all, as `qv --shot` renders each.
# `lobby-twice` renders the lobby twice at once through `qv --shot`: each hosts a relay of its own,
# so both show the same room hosted on this computer (two that met show a game code in one).
#
#   scenes.sh <qv> <folder> reference
#   scenes.sh <qv> <folder> lobby-twice
#   scenes.sh <scene_shots> <folder> <key>... [--player-files <key>...]
# A key ending in "=" is a variant of the default battle; one ending in "~" shows a single colour
# by design (a sheet page past the end). The keys after --player-files are taken again in a
# working folder that holds a player's files, which each must leave byte for byte as they were.
set -euo pipefail
program=${1:?usage: scenes.sh <qv> <folder> reference|lobby-twice | scenes.sh <scene_shots> <folder> <key>...}
dir=${2:?usage: scenes.sh <qv> <folder> reference|lobby-twice | scenes.sh <scene_shots> <folder> <key>...}
shift 2
mkdir -p "$dir"
dir=$(realpath "$dir")  # the scenes run in a working folder of their own
export SDL_AUDIODRIVER=dummy
start=$(date +%s%N)

shoot() {  # key, file[, a file for the tool's report: its standard output, then its standard error]
  # A shot keeps nothing but its picture: run in an empty working folder, it leaves it empty (no
  # brain, settings, progress, saves, replays or voice cache). Its output goes to a folder beside.
  local work logs left
  work=$(mktemp -d)
  logs=$(mktemp -d)
  if ! (cd "$work" && "$program" --shot "$2" --scene "$1" --seconds 2 --w 320 --h 180 >"$logs/out" 2>"$logs/err"); then
    echo "scene '$1': qv failed"; cat "$logs/out" "$logs/err"; rm -rf "$work" "$logs"; return 1
  fi
  [[ -z ${3-} ]] || cat "$logs/out" - "$logs/err" <<<"--- standard error" >"$3"
  left=$(ls -A "$work")
  rm -rf "$work" "$logs"
  [[ -z $left ]] || { echo "scene '$1': left in the working folder:" $left; return 1; }
}

# One identify for all the pictures (each run of it costs more than reading a small picture):
# described[file] = "<format> <width> <height> <colours>" for every file it could read, and what
# it said of the others in `unread`.
declare -A described
unread=
describe() {  # file...
  local name rest complaints
  complaints=$(mktemp)
  while read -r name rest; do described[$name]=$rest; done < <(
    identify -format '%d/%f %m %w %h %k\n' "$@" 2>"$complaints" || true)
  unread=$(cat "$complaints"); rm -f "$complaints"
}

check() {  # key, file, single colour expected
  local format w h colours
  if [[ -z ${described[$2]-} ]]; then
    echo "scene '$1': not a readable picture:" "$(grep -F -m 1 -- "$2" <<<"$unread" || echo "identify read nothing")"
    return 1
  fi
  read -r format w h colours <<<"${described[$2]}"
  [[ $format == PNG && $w == 320 && $h == 180 ]] || { echo "scene '$1': ${described[$2]}"; return 1; }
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
  describe "$dir/battle.png"
  check battle "$dir/battle.png"
  check_report "$dir/battle.report" "$dir/battle.png"
  exit 0
fi

if [[ ${1-} == lobby-twice ]]; then
  shoot lobby "$dir/lobby_first.png" & first=$!
  shoot lobby "$dir/lobby_second.png" & second=$!
  fail=0
  wait "$first" || fail=1
  wait "$second" || fail=1
  ((!fail)) || exit 1
  describe "$dir/lobby_first.png" "$dir/lobby_second.png"
  check lobby "$dir/lobby_first.png"
  check lobby "$dir/lobby_second.png"
  if ! cmp -s "$dir/lobby_first.png" "$dir/lobby_second.png"; then
    echo "lobby: two rendered at once differ ($dir/lobby_first.png, $dir/lobby_second.png)"; exit 1
  fi
  echo "scenes lobby-twice: $(( ($(date +%s%N) - start) / 1000000 )) ms"
  exit 0
fi

# A shot keeps nothing but its picture: run in an empty working folder, each scene leaves it empty
# (no brain, settings, progress, saves, replays or voice cache); scene_shots checks it after each.
shoot_all() {  # key...
  local work logs status=0 last
  work=$(mktemp -d)
  logs=$(mktemp -d)
  (cd "$work" && "$program" "$dir" "$@" >"$logs/out" 2>"$logs/err") || status=$?
  grep -v "^starting scene \|^scene_shots: " "$logs/out" || true
  if [[ $(tail -n 1 "$logs/out") != "scene_shots: "* ]]; then
    # It stopped before the end: the scene it was taking is the last it started.
    if last=$(grep "^starting scene " "$logs/out" | tail -n 1); then
      echo "${last#starting }: scene_shots stopped with status $status:"
    else
      echo "scenes $*: scene_shots stopped before the first scene with status $status:"
    fi
    cat "$logs/err"; status=1
  fi
  if [[ -n $(ls -A "$work") ]]; then
    echo "scenes $*: left in the working folder:" $(ls -A "$work"); status=1
  fi
  rm -rf "$work" "$logs"
  return $status
}

fail=0
args=()     # what scene_shots takes
entries=()  # per picture: the entry, its key and its file
keys=()
files=()
picture=scene
for entry in "$@"; do
  if [[ $entry == --player-files ]]; then
    args+=("$entry"); picture=files; continue
  fi
  key=${entry%[=~]}
  args+=("$key")
  entries+=("$entry")
  keys+=("$key")
  files+=("$dir/${picture}_${key:-empty}.png")
  rm -f "${files[-1]}"
done
shoot_all "${args[@]}" || fail=1
describe "${files[@]}"
# One encoder writes every picture, so two of the same pixels are the same file.
read -r battle _ < <(md5sum "$dir/battle.png")
declare -A sums
while read -r sum name; do sums[$name]=$sum; done < <(md5sum "${files[@]}" 2>/dev/null || true)
for i in "${!files[@]}"; do
  entry=${entries[i]}
  key=${keys[i]}
  file=${files[i]}
  single=
  [[ $entry == *~ ]] && single=single
  check "$key" "$file" $single || { fail=1; continue; }
  [[ $entry == *= || $entry == *~ ]] && continue
  if [[ ${sums[$file]-} == "$battle" ]]; then
    echo "scene '$key': the same picture as the default battle"; fail=1
  fi
done
echo "scenes $*: $(( ($(date +%s%N) - start) / 1000000 )) ms"
exit $fail
