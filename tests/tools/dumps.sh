#!/usr/bin/env bash
# Writes the developer dumps (every definition, and maps of several shapes) into a folder.
set -euo pipefail
bin=$1
dir=$2
"$bin/defsdump" >"$dir/defs.txt"
for args in "1 2 4" "4 2 1" "7 8 16" "12345678901 3 9" "0 1 1" "99 4 4" "5 0 3"; do
  read -r seed players systems <<<"$args"
  "$bin/mapdump" --seed "$seed" --players "$players" --systems "$systems" >"$dir/map_${seed}_${players}_${systems}.txt"
done
