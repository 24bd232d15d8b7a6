#!/usr/bin/env bash
# Runs one test of the sanitizer build, and once more when LeakSanitizer's own stop-the-world
# tracer crashed at a program's exit and that is all that went wrong. The tracer can crash while
# threads come and go at exit (the GL driver's rasteriser threads, which the game cannot join): it
# is no leak and no fault of the game, but it fails the test. The run is taken again only when
#   - its output holds one "Tracer caught signal 11: addr=... pc=... sp=..." line, then
#     "==PID==LeakSanitizer has encountered a fatal error." and that process's HINT lines, and
#     these end the output (but for the note of the shell that saw the program abort): nothing
#     ran and judged anything after the crashed program;
#   - the sanitizers said nothing else: no leak report, no AddressSanitizer or UBSan report;
#   - it ended as that error ends a program under abort_on_error=1, as CI runs it (status 134);
#   - its own checks passed: a GoogleTest program's summary says that every case passed (a
#     script stops at its first failing check, so a script that ended at the crash failed none).
# The second run's status is the test's, whatever it was: a second tracer crash fails too. Every
# retry, and every tracer crash that is not retried, is said on a line starting "sanitizer_retry:".
# usage: sanitizer_retry.sh gtest|script <command>...
set -euo pipefail
usage="usage: sanitizer_retry.sh gtest|script <command>..."
kind=${1:?$usage}
shift
[[ ($kind == gtest || $kind == script) && $# -gt 0 ]] || { echo "$usage" >&2; exit 2; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT

status=0
attempt() {  # runs the test: its output goes on to CTest and into $log, its status into $status
  set +e
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
}

# Why the run in $log, which ended with $status, is more than the tracer's crash: nothing when it
# is no more than that.
beyond_tracer() {
  local tracers tracer line pid after other
  mapfile -t tracers < <(awk '/Tracer caught signal/ { print NR }' "$log")
  if ((${#tracers[@]} != 1)); then echo "the tracer crashed ${#tracers[@]} times in one run"; return; fi
  tracer=${tracers[0]}
  line=$(sed -n "${tracer}{p;q}" "$log")
  if ! [[ $line =~ ^Tracer\ caught\ signal\ 11:\ addr=0x[0-9a-f]+\ pc=0x[0-9a-f]+\ sp=0x[0-9a-f]+$ ]]; then
    echo "not the tracer's crash on signal 11: $line"; return
  fi
  pid=$(sed -n "$((tracer + 1)){s/^==\([0-9]*\)==LeakSanitizer has encountered a fatal error\.$/\1/p;q}" "$log")
  if [[ -z $pid ]]; then echo "LeakSanitizer's fatal error does not follow the tracer's crash"; return; fi
  # Its hints, then at most the note of the shell that ran the program ("...: line 7: 4242
  # Aborted  qv").
  after=$(sed -n "$((tracer + 2)),\$p" "$log")
  if [[ $(head -n 1 <<<"$after") != "==$pid==HINT: "* ]] ||
     grep -qvE "^==$pid==HINT: |^.+: line [0-9]+: +$pid Aborted( |$)" <<<"$after"; then
    echo "the output goes on after LeakSanitizer's fatal error and its hints"; return
  fi
  # Read from the file itself: a reader that stops at its first match must not be able to turn
  # the answer into "nothing found", as a pipe whose writer dies of SIGPIPE would.
  other=$(awk -v before="$tracer" 'NR >= before { exit }
            /^==[0-9]+==|runtime error:|(ERROR|SUMMARY): [A-Za-z]*Sanitizer/ { print; exit }' "$log")
  if [[ -n $other ]]; then echo "the sanitizers reported more: $other"; return; fi
  if ((status != 134)); then echo "status $status, not the sanitizer's abort (134)"; return; fi
  if [[ $kind == gtest ]] && { grep -q '^\[  FAILED  \]' "$log" ||
                               ! grep -qE '^\[  PASSED  \] [0-9]+ tests?\.$' "$log"; }; then
    echo "its cases did not all pass"
  fi
}

attempt "$@"
((status != 0)) || exit 0
grep -q 'Tracer caught signal' "$log" || exit "$status"
if why=$(beyond_tracer) && [[ -n $why ]]; then
  echo "sanitizer_retry: LeakSanitizer's tracer crashed, but the test is not run again: $why"
  exit "$status"
fi
checks="every case passed"
[[ $kind == gtest ]] || checks="the script stopped at the program that crashed"
echo "sanitizer_retry: LeakSanitizer's tracer crashed at exit (signal 11) and nothing else went" \
     "wrong: no leak or sanitizer report, and $checks. Running it once more."
attempt "$@"
if ((status == 0)); then
  echo "sanitizer_retry: the second run passed."
elif grep -q 'Tracer caught signal' "$log" && [[ -z $(beyond_tracer) ]]; then
  echo "sanitizer_retry: the tracer crashed again in the second run: the test fails."
else
  echo "sanitizer_retry: the second run failed too (status $status)."
fi
exit "$status"
