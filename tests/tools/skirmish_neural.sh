#!/usr/bin/env bash
# skirmish --neural at the learning level (3): two runs in fresh folders play the same match, the brain learns during it,
# and the brain.bin written at the end reads back to the same bytes.
set -euo pipefail
skirmish=$(realpath "$1")
ticks=${2:-20000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/a" "$work/b"
args=(--players 2 --systems 2 --seed 5 --ticks "$ticks" --hash-every 1000 --neural 3)
(cd "$work/a" && "$skirmish" "${args[@]}" >out.txt)
(cd "$work/b" && "$skirmish" "${args[@]}" >out.txt)

grep '^hash' "$work/a/out.txt" >"$work/a/hashes"
grep '^hash' "$work/b/out.txt" >"$work/b/hashes"
[[ $(wc -l <"$work/a/hashes") -eq $((ticks / 1000)) ]] || { echo "missing hash lines"; exit 1; }
diff "$work/a/hashes" "$work/b/hashes"
cmp "$work/a/brain.bin" "$work/b/brain.bin"

# The built-in brain the match starts from has made 5784 updates.
updates=$(sed -n 's/^updates //p' "$work/a/out.txt")
[[ $updates -gt 5784 ]] || { echo "the brain did not learn: updates $updates"; exit 1; }

# A run that only loads brain.bin and leaves at once writes it back unchanged.
cp "$work/a/brain.bin" "$work/saved.bin"
(cd "$work/a" && "$skirmish" --players 2 --seed 5 --ticks 0 --neural 3 >again.txt)
cmp "$work/a/brain.bin" "$work/saved.bin"
grep -q "^updates $updates\$" "$work/a/again.txt"
echo "neural skirmish: same match twice, $updates updates, brain.bin reloads to the same bytes"
