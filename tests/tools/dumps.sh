#!/usr/bin/env bash
# Writes the developer dumps (every definition, maps of several shapes, skirmish hash lines, the
# campaign, its branch variants and the state hash of each variant's world as it starts) into a
# folder; only lines that must not change between runs or builds (no timings).
#
#   dumps.sh BIN DIR       write the dumps of the programs in BIN into DIR
#   dumps.sh --check BIN   compare them with the committed copies in tests/golden/dumps
#   dumps.sh --update [BIN] rewrite the committed copies (BIN defaults to build/); do this in the
#                          same commit as a content, map or simulation change, so review shows
#                          exactly which lines it moved
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
golden="$here/../golden/dumps"

write() {
  local bin=$1 dir=$2
  "$bin/defsdump" >"$dir/defs.txt"
  for args in "1 2 4" "4 2 1" "7 8 16" "12345678901 3 9" "0 1 1" "99 4 4" "5 0 3"; do
    read -r seed players systems <<<"$args"
    "$bin/mapdump" --seed "$seed" --players "$players" --systems "$systems" >"$dir/map_${seed}_${players}_${systems}.txt"
  done
  "$bin/simdump" --seed 4 --players 2 --systems 1 --ticks 2000 --every 20 >"$dir/sim_4_2_1.txt"
  "$bin/simdump" --seed 4 --players 2 --systems 1 --ticks 3000 --every 20 --script 1 >"$dir/sim_4_2_1_script.txt"
  "$bin/simdump" --seed 9 --players 8 --systems 8 --ticks 600 --every 10 >"$dir/sim_9_8_8.txt"
  "$bin/skirmish" --players 2 --systems 2 --seed 3 --ticks 4000 --hash-every 200 | grep '^hash' >"$dir/skirmish_2_2_3.txt"
  "$bin/campaigndump" >"$dir/campaign.txt"
  "$bin/campaigndump" --choices 2010101 >"$dir/campaign_2010101.txt"
  "$bin/campaigndump" --variants >"$dir/campaign_variants.txt"
  "$bin/campaigndump" --worlds >"$dir/campaign_worlds.txt"
}

case "${1:-}" in
  --update)
    bin=${2:-$here/../../build}
    rm -rf "$golden"
    mkdir -p "$golden"
    write "$bin" "$golden"
    echo "rewrote $(cd "$golden" && pwd)"
    ;;
  --check)
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
    write "$2" "$out"
    if ! diff -ru "$golden" "$out"; then
      echo "the dumps differ from tests/golden/dumps; if the change is meant, run tests/tools/dumps.sh --update and commit the result" >&2
      exit 1
    fi
    echo "the dumps match tests/golden/dumps"
    ;;
  *)
    write "$1" "$2"
    ;;
esac
