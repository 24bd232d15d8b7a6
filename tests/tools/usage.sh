#!/usr/bin/env bash
# The developer tools answer "--help" and flags they do not know with their usage line and exit
# status 2, and write nothing: a mistyped flag must never become an output file's name.
# Arguments: the folder of the tools, then any measuring programs of bench/ built beside them.
set -uo pipefail
bin=$(realpath "$1")
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
for tool in uisample hudsample atlasdump defsdump mapdump simdump skirmish train_brain "$@"; do
  for args in "--help" "--bogus" "-h"; do
    "$bin/$tool" $args >out.txt 2>err.txt
    status=$?
    if [[ $status -ne 2 ]] || ! grep -q '^usage: ' err.txt || [[ -s out.txt ]]; then
      echo "$tool $args: status $status, stderr: $(head -c 200 err.txt)"
      failed=1
    fi
    rm -f out.txt err.txt
    if [[ -n "$(ls -A)" ]]; then
      echo "$tool $args left files behind: $(ls -A)"
      rm -rf ./* ./.[!.]*
      failed=1
    fi
  done
done
exit $failed
