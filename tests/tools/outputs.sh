#!/usr/bin/env bash
# The output files named on the command lines of qv and train_brain: anything at that name but a
# regular file (a device, a FIFO, a folder) is refused with a message and a failing status and
# stays what it was; a write past the file-size limit fails with a message instead of killing
# the program, keeping the old file and leaving no temporary behind; a brain that cannot be
# saved fails the training run.
set -uo pipefail
qv=$(realpath "$1")
train_brain=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0

# expect STATUS STDERR-PATTERN COMMAND...
expect() {
  local want=$1 pattern=$2
  shift 2
  "$@" >out.txt 2>err.txt
  local status=$?
  if [[ $status -ne $want ]] || ! grep -q -- "$pattern" err.txt; then
    echo "$*: status $status (want $want), stderr: $(head -c 300 err.txt)"
    failed=1
  fi
}

mkfifo fifo
mkdir folder
# /dev/full itself: as root, a replaced device node would be a regular file now.
expect 101 '^write png: /dev/full is a character device' "$qv" --shot /dev/full
[[ -c /dev/full ]] || { echo "/dev/full is no longer a character device"; failed=1; }
expect 101 '^write words: fifo is a FIFO' "$qv" --export-words fifo
expect 101 '^write voice lines: folder is a folder' "$qv" --export-voice folder
expect 101 '^write voice: fifo is a FIFO' "$qv" --say "Hold the line" compact fifo
expect 1 '/dev/full is a character device' "$train_brain" --games 1 --jobs 1 --ticks 200 --out /dev/full
[[ -c /dev/full && -p fifo && -d folder ]] || { echo "a refused target changed"; failed=1; }
expect 1 'cannot save the brain: .*missing' "$train_brain" --games 1 --jobs 1 --ticks 200 \
  --out missing/brain.bin

# The kernel's signal for a write past the limit must not be ignored already, or this proves
# nothing (signals ignored on entry stay ignored).
sigign=$(awk '/^SigIgn:/ {print $2}' /proc/self/status)
if (( (16#$sigign >> 24) & 1 )); then
  echo "SIGXFSZ is ignored by whoever started this test: the file-size limit cases are skipped"
else
  echo "old words" >words.txt
  echo "old brain" >brain.bin
  expect 101 '^write words: cannot write words.txt' bash -c "ulimit -f 1; exec '$qv' --export-words words.txt"
  expect 1 'cannot save the brain: cannot write brain.bin' \
    bash -c "ulimit -f 50; exec '$train_brain' --games 1 --jobs 1 --ticks 200 --out brain.bin"
  [[ "$(cat words.txt)" == "old words" && "$(cat brain.bin)" == "old brain" ]] ||
    { echo "a failed write changed the old file"; failed=1; }
fi
rm -f out.txt err.txt
leftovers=$(ls -A | grep -v -x -e fifo -e folder -e words.txt -e brain.bin)
[[ -z "$leftovers" ]] || { echo "left behind: $leftovers"; failed=1; }
exit $failed
