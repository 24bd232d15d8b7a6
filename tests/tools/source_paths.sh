#!/usr/bin/env bash
# The game finds its files beside its executable and in the working directory, nowhere else: no
# path of the source tree it was built from may be compiled into it. On a player's machine such a
# folder may be anyone's to create, and whoever did would choose what the game loads from it.
# Usage: source_paths.sh <program>...
# Looks at each program's read-only data for the paths of our source files (src/qv_...), which
# __FILE__ or a path handed in by the build would leave there. Only for builds without assertions
# or sanitizers: those record source file names for their messages, as they should.
set -euo pipefail
status=0
for program in "$@"; do
  # The whole listing first: grep -q stopping early would break the pipe under pipefail.
  strings=$(readelf -p .rodata "$program")
  if hits=$(grep -a -E 'src/qv_[a-z_]+/' <<<"$strings"); then
    echo "$(basename "$program") holds source paths:" >&2
    echo "$hits" | head -5 >&2
    status=1
  fi
done
[[ $status == 0 ]] && echo "no source path in the $# programs"
exit $status
