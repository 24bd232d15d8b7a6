#!/usr/bin/env bash
# The dumps and the headless programs must not load Dawn's library: they run on machines without
# a GPU stack, and what they do not load cannot slow their start or break them.
# Usage: links.sh <program that must load it> <program that must not>...
# The first program (the game) must show the library, or this check looks for the wrong name.
set -euo pipefail
control=$1
shift
library=libwebgpu_wrapper
if ! ldd "$control" | grep -q "$library"; then
  echo "$(basename "$control") does not load $library: the check no longer sees it" >&2
  exit 1
fi
status=0
for program in "$@"; do
  if ldd "$program" | grep -q "$library"; then
    echo "$(basename "$program") loads $library" >&2
    status=1
  fi
done
[[ $status == 0 ]] && echo "none of the $# programs loads $library"
exit $status
