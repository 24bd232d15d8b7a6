#!/usr/bin/env bash
# The layering check itself, on small planted trees: a tree that keeps its list passes, and an
# include that runs back up, two folders including each other, an arrow nothing uses or a header
# that brings a file, a clock or a thread within the simulation's reach fail it with a message
# naming the fault, whether the include is written in quotes or in angle brackets. Guards the check
# against an edit that makes it pass anything.
set -euo pipefail
check=${1:?usage: layering_catches.sh <layering.sh>}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# plant <name> <arrows of qv_sim> <arrows of qv_data> <extra lines>: a tree of four folders, the
# simulation's files and text helpers beside its maths, with the one simulation file that may
# write (a caller's bug, before abort). The extra lines, "file:line;file:line", end the files
# they name.
plant() {
  local root=$scratch/$1
  mkdir -p "$root/src/qv_math" "$root/src/qv_base" "$root/src/qv_sim" "$root/src/qv_data"
  printf '%s\n' '# Architecture' '' '## The arrows' '' \
    '    qv_math          (nothing)' \
    '    qv_base          (nothing)' \
    "    qv_sim           -> $2" \
    "    qv_data          -> $3" '' '## After' > "$root/ARCHITECTURE.md"
  printf '#pragma once\n#include <cstdint>\n' > "$root/src/qv_math/fixed.h"
  printf '#pragma once\n#include <filesystem>\n' > "$root/src/qv_base/safe_file.h"
  printf '#pragma once\n#include "qv_math/fixed.h"\n' > "$root/src/qv_sim/step.h"
  printf '#include "qv_sim/step.h"\n#include <cstdlib>\n' > "$root/src/qv_sim/step.cpp"
  printf '#include <cstdio>\n' > "$root/src/qv_sim/programming_error.cpp"
  printf '#pragma once\n#include "qv_sim/step.h"\n#include "qv_base/safe_file.h"\n' \
    > "$root/src/qv_data/table.h"
  local extra
  IFS=';' read -ra extra <<<"$4"
  for e in "${extra[@]}"; do printf '%s\n' "${e#*:}" >> "$root/src/${e%%:*}"; done
  echo "$root/src"
}

# name | qv_sim's arrows | qv_data's arrows | extra lines | expected message ("" passes)
cases=(
  'clean|qv_math|qv_sim, qv_base||'
  'upward|qv_math|qv_sim, qv_base|qv_sim/step.h:#include "qv_data/table.h"|qv_sim sits below qv_data, so the include runs back up'
  'unused|qv_math|qv_sim, qv_base, qv_math||lets qv_data include qv_math, but no include does'
  'sim_files|qv_math|qv_sim, qv_base|qv_sim/step.h:#include "qv_base/safe_file.h"|has no arrow qv_sim -> qv_base'
  'sim_files_listed|qv_math, qv_base|qv_sim, qv_base|qv_sim/step.h:#include "qv_base/safe_file.h"|the simulation reaches <filesystem> through qv_base/safe_file.h (qv_sim/step.h -> qv_base/safe_file.h)'
  'maths_clock|qv_math|qv_sim, qv_base|qv_math/fixed.h:#include <chrono>|the simulation reaches <chrono> through qv_math/fixed.h'
  'maths_threads|qv_math|qv_sim, qv_base|qv_math/fixed.h:#include <condition_variable>|the simulation reaches <condition_variable> through qv_math/fixed.h'
  'sim_clock|qv_math|qv_sim, qv_base|qv_sim/step.h:#include <ctime>|qv_sim/step.h: the simulation includes <ctime>'
  # The same folders in angle brackets, and from a path of its own.
  'angle_files|qv_math|qv_sim, qv_base|qv_sim/step.h:#include <qv_base/safe_file.h>|has no arrow qv_sim -> qv_base'
  'angle_files_listed|qv_math, qv_base|qv_sim, qv_base|qv_sim/step.h:#include <qv_base/safe_file.h>|the simulation reaches <filesystem> through qv_base/safe_file.h (qv_sim/step.h -> qv_base/safe_file.h)'
  'angle_maths_files|qv_math|qv_sim, qv_base|qv_math/fixed.h:#include <qv_base/safe_file.h>|the simulation reaches <filesystem> through qv_base/safe_file.h (qv_sim/step.h -> qv_math/fixed.h -> qv_base/safe_file.h)'
  'angle_upward|qv_math|qv_sim, qv_base|qv_sim/step.cpp:#include <qv_data/table.h>|qv_sim sits below qv_data, so the include runs back up'
  'angle_uses_arrow|qv_math|qv_sim, qv_base, qv_math|qv_data/table.h:#include <qv_math/fixed.h>|'
  'relative_upward|qv_math|qv_sim, qv_base|qv_base/safe_file.h:#include "../qv_data/table.h"|qv_base sits below qv_data, so the include runs back up'
  # The C library's and the system's headers for files, clocks, signals and threads.
  'sim_stdio|qv_math|qv_sim, qv_base|qv_sim/step.cpp:#include <cstdio>|qv_sim/step.cpp: the simulation includes <cstdio>'
  'sim_stdio_h|qv_math|qv_sim, qv_base|qv_sim/step.h:#include <stdio.h>|qv_sim/step.h: the simulation includes <stdio.h>'
  'sim_signals|qv_math|qv_sim, qv_base|qv_sim/step.h:#include <csignal>|qv_sim/step.h: the simulation includes <csignal>'
  'maths_signals|qv_math|qv_sim, qv_base|qv_math/fixed.h:#include <signal.h>|the simulation reaches <signal.h> through qv_math/fixed.h'
  'maths_scheduler|qv_math|qv_sim, qv_base|qv_math/fixed.h:#include <sched.h>|the simulation reaches <sched.h> through qv_math/fixed.h'
  'sim_compiler_clock|qv_math|qv_sim, qv_base|qv_sim/step.h:#include <bits/chrono.h>|qv_sim/step.h: the simulation includes <bits/chrono.h>'
  'sim_boost|qv_math|qv_sim, qv_base|qv_sim/step.h:#include <boost/asio.hpp>|qv_sim/step.h: the simulation includes <boost/asio.hpp>'
  'sim_quoted_thread|qv_math|qv_sim, qv_base|qv_sim/step.h:#include "thread"|qv_sim/step.h: the simulation includes "thread"'
)
status=0
for c in "${cases[@]}"; do
  IFS='|' read -r name sim_arrows data_arrows extra want <<<"$c"
  src=$(plant "$name" "$sim_arrows" "$data_arrows" "$extra")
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
