#!/usr/bin/env bash
# The dumps and the headless programs must not load Dawn's library: they run on machines without
# a GPU stack, and what they do not load cannot slow their start or break them.
# Usage: links.sh <program that must load it> <program that must not>...
# The first program (the game) must show the library, or this check looks for the wrong name.
set -euo pipefail
control=$1
shift
library=libwebgpu_wrapper
# ldd's whole answer first: grep -q stopping early would break the pipe under pipefail.
loads() { local deps; deps=$(ldd "$1") && grep -q "$library" <<<"$deps"; }
if ! loads "$control"; then
  echo "$(basename "$control") does not load $library: the check no longer sees it" >&2
  exit 1
fi
status=0
for program in "$@"; do
  ldd "$program" >/dev/null  # a program that does not load at all fails here
  if loads "$program"; then
    echo "$(basename "$program") loads $library" >&2
    status=1
  fi
done
[[ $status == 0 ]] && echo "none of the $# programs loads $library"
exit $status
