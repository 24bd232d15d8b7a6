#!/usr/bin/env bash
# The layering check itself, on small planted trees: a tree that keeps its list passes, and an
# include that runs back up, two folders including each other or an arrow nothing uses fail it
# with a message naming the fault. Guards the check against an edit that makes it pass anything.
set -euo pipefail
check=${1:?usage: layering_catches.sh <layering.sh>}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# plant <name> <arrows of qv_data> <include line of qv_sim/step.h>: a tree of three folders.
plant() {
  local root=$scratch/$1
  mkdir -p "$root/src/qv_math" "$root/src/qv_sim" "$root/src/qv_data"
  printf '%s\n' '# Architecture' '' '## The arrows' '' \
    '    qv_math          (nothing)' \
    '    qv_sim           -> qv_math' \
    "    qv_data          -> $2" '' '## After' > "$root/ARCHITECTURE.md"
  printf '#pragma once\n' > "$root/src/qv_math/fixed.h"
  printf '#pragma once\n#include "qv_math/fixed.h"\n%s\n' "$3" > "$root/src/qv_sim/step.h"
  printf '#pragma once\n#include "qv_sim/step.h"\n' > "$root/src/qv_data/table.h"
  echo "$root/src"
}

# name | qv_data's arrows | qv_sim/step.h's extra line | expected message ("" passes)
cases=(
  'clean|qv_sim||'
  'upward|qv_sim|#include "qv_data/table.h"|qv_sim sits below qv_data, so the include runs back up'
  'unused|qv_sim, qv_math||lets qv_data include qv_math, but no include does'
)
status=0
for c in "${cases[@]}"; do
  IFS='|' read -r name arrows extra want <<<"$c"
  src=$(plant "$name" "$arrows" "$extra")
  if out=$(bash "$check" "$src" 2>&1); then rc=0; else rc=$?; fi
  if [ -z "$want" ]; then
    [ "$rc" -eq 0 ] || { echo "$name: the check failed a clean tree: $out"; status=1; }
  elif [ "$rc" -eq 0 ] || [[ "$out" != *"$want"* ]]; then
    echo "$name: expected a failure saying \"$want\", got (exit $rc): $out"
    status=1
  fi
done
# The upward plant also makes the two folders include each other.
out=$(bash "$check" "$scratch/upward/src" 2>&1 || true)
if [[ "$out" != *'qv_data and qv_sim include each other'* ]]; then
  echo "upward: the pair including each other was not reported"
  status=1
fi
[ "$status" -eq 0 ] && echo "the layering check fails each planted fault"
exit "$status"
