#!/usr/bin/env bash
# The layering check itself, on small planted trees: a tree that keeps its list passes, and an
# include that runs back up, two folders including each other, an arrow nothing uses or a header
# that brings a file or a clock within the simulation's reach fail it with a message naming the
# fault. Guards the check against an edit that makes it pass anything.
set -euo pipefail
check=${1:?usage: layering_catches.sh <layering.sh>}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# plant <name> <arrows of qv_sim> <arrows of qv_data> <extra line of qv_math/fixed.h>
#       <extra line of qv_sim/step.h>: a tree of four folders, the simulation's files and text
# helpers beside its maths.
plant() {
  local root=$scratch/$1
  mkdir -p "$root/src/qv_math" "$root/src/qv_base" "$root/src/qv_sim" "$root/src/qv_data"
  printf '%s\n' '# Architecture' '' '## The arrows' '' \
    '    qv_math          (nothing)' \
    '    qv_base          (nothing)' \
    "    qv_sim           -> $2" \
    "    qv_data          -> $3" '' '## After' > "$root/ARCHITECTURE.md"
  printf '#pragma once\n#include <cstdint>\n%s\n' "$4" > "$root/src/qv_math/fixed.h"
  printf '#pragma once\n#include <filesystem>\n' > "$root/src/qv_base/safe_file.h"
  printf '#pragma once\n#include "qv_math/fixed.h"\n%s\n' "$5" > "$root/src/qv_sim/step.h"
  printf '#include "qv_sim/step.h"\n' > "$root/src/qv_sim/step.cpp"
  printf '#pragma once\n#include "qv_sim/step.h"\n#include "qv_base/safe_file.h"\n' \
    > "$root/src/qv_data/table.h"
  echo "$root/src"
}

# name | qv_sim's arrows | qv_data's arrows | fixed.h's extra line | step.h's extra line |
# expected message ("" passes)
cases=(
  'clean|qv_math|qv_sim, qv_base|||'
  'upward|qv_math|qv_sim, qv_base||#include "qv_data/table.h"|qv_sim sits below qv_data, so the include runs back up'
  'unused|qv_math|qv_sim, qv_base, qv_math|||lets qv_data include qv_math, but no include does'
  'sim_files|qv_math|qv_sim, qv_base||#include "qv_base/safe_file.h"|has no arrow qv_sim -> qv_base'
  'sim_files_listed|qv_math, qv_base|qv_sim, qv_base||#include "qv_base/safe_file.h"|the simulation reaches <filesystem> through qv_base/safe_file.h (qv_sim/step.h -> qv_base/safe_file.h)'
  'maths_clock|qv_math|qv_sim, qv_base|#include <chrono>||the simulation reaches <chrono> through qv_math/fixed.h'
  'maths_threads|qv_math|qv_sim, qv_base|#include <condition_variable>||the simulation reaches <condition_variable> through qv_math/fixed.h'
  'sim_clock|qv_math|qv_sim, qv_base||#include <ctime>|qv_sim/step.h: the simulation includes <ctime>'
)
status=0
for c in "${cases[@]}"; do
  IFS='|' read -r name sim_arrows data_arrows maths_extra sim_extra want <<<"$c"
  src=$(plant "$name" "$sim_arrows" "$data_arrows" "$maths_extra" "$sim_extra")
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
