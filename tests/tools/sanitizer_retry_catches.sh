#!/usr/bin/env bash
# The sanitizer build's retry, on planted tests that print what the sanitizers print and end as
# they end: a lone crash of LeakSanitizer's tracer at exit is run once more and passes, and fails
# when it comes again; a leak report, an AddressSanitizer or UBSan report, a failed case, a
# script that judged more after the crash or another status fail with no second run, whether the
# tracer's lines are there too or not. Guards the retry against an edit that makes it pass more.
set -euo pipefail
retry=${1:?usage: sanitizer_retry_catches.sh <sanitizer_retry.sh>}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# program.sh <gtest|game> <runs file> <what run 1 does> <what run 2 does>...: a sanitized program,
# a GoogleTest one or the game, whose Nth run does the Nth thing: "pass", "tracer" (its checks
# pass, then the tracer crashes at exit), "leak" (a leak report at exit), "leak+tracer",
# "asan+tracer" and "ubsan+tracer" (a report, then the crash: another process of a script
# reported), "failed+tracer" (a case fails), "tracer-exit1" (the crash, ending with status 1),
# "tracer-apart" (another line between the tracer's crash and LeakSanitizer's fatal error),
# "tracer-sigbus" and "tracer-said" (the tracer's line caught another signal, or says more than
# the tracer says: a crash of some other kind, which is no reason to run it again). A
# ":BYTES" after it prints that much more output after any report, before the tracer's lines.
cat >"$scratch/program.sh" <<'PROGRAM'
set -euo pipefail
style=$1 runs=$2
shift 2
run=$(($(cat "$runs" 2>/dev/null || echo 0) + 1))
echo "$run" >"$runs"
plan=(pass "$@")
what=${plan[run]:-pass}
filler=0
if [[ $what == *:* ]]; then filler=${what#*:} what=${what%%:*}; fi
pid=$$
echo "planted run $run"
if [[ $style == gtest ]]; then
  echo "[==========] Running 2 tests from 1 test suite."
  echo "[ RUN      ] Fog.HidesShips"
  echo "[       OK ] Fog.HidesShips (3 ms)"
  echo "[ RUN      ] Fog.ClearsAround"
  if [[ $what == failed* ]]; then
    echo "fog_test.cpp:40: Failure"
    echo "[  FAILED  ] Fog.ClearsAround (2 ms)"
    echo "[==========] 2 tests from 1 test suite ran. (5 ms total)"
    echo "[  PASSED  ] 1 test."
    echo "[  FAILED  ] 1 test, listed below:"
    echo "[  FAILED  ] Fog.ClearsAround"
  else
    echo "[       OK ] Fog.ClearsAround (2 ms)"
    echo "[==========] 2 tests from 1 test suite ran. (5 ms total)"
    echo "[  PASSED  ] 2 tests."
  fi
else
  echo "GPU: OpenGL ES on llvmpipe (LLVM 15.0.6, 256 bits) (OpenGL ES compatibility fallback)" >&2
fi
case $what in
  leak*)
    printf '%s\n' "" "=================================================================" \
      "==$pid==ERROR: LeakSanitizer: detected memory leaks" "" \
      "Direct leak of 64 byte(s) in 1 object(s) allocated from:" \
      "    #0 0x4c2d7d in operator new[](unsigned long)" "    #1 0x52e1a0 in main" "" \
      "SUMMARY: AddressSanitizer: 64 byte(s) leaked in 1 allocation(s)." >&2 ;;
  asan*)
    printf '%s\n' "=================================================================" \
      "==$pid==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010" \
      "READ of size 4 at 0x602000000010 thread T0" "    #0 0x52e1a0 in main" \
      "SUMMARY: AddressSanitizer: heap-use-after-free in main" >&2 ;;
  ubsan*)
    printf '%s\n' "world.cpp:120:9: runtime error: signed integer overflow: 2147483647 + 1" \
      "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior world.cpp:120:9" >&2 ;;
esac
# A long test's own output, a hundred bytes a line.
awk -v lines=$((filler / 100)) 'BEGIN { for (i = 0; i < lines; i++)
  printf "output line %08d of a long test, saying nothing the sanitizers would say: %017d\n", i, i }'
if [[ $what == *tracer* ]]; then
  case $what in
    *sigbus) echo "Tracer caught signal 7: addr=0xcf48 pc=0x7f2c9e6b1a2c sp=0x7f2c8bffec50" >&2 ;;
    *said) echo "Tracer caught signal 11: addr=0xcf48 pc=0x7f2c9e6b1a2c sp=0x7f2c8bffec50 in fog_test" >&2 ;;
    *) echo "Tracer caught signal 11: addr=0xcf48 pc=0x7f2c9e6b1a2c sp=0x7f2c8bffec50" >&2 ;;
  esac
  [[ $what == *apart ]] && echo "[       OK ] Fog.LateLine (1 ms)" >&2
  printf '%s\n' "==$pid==LeakSanitizer has encountered a fatal error." \
    "==$pid==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1" \
    "==$pid==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)" >&2
fi
[[ $what == pass ]] && exit 0
[[ $what == *exit1 ]] && exit 1
ulimit -c 0
kill -ABRT $$  # as the sanitizers end a program under abort_on_error=1
PROGRAM

# script.sh stops|goes-on <program.sh's arguments>: a script test that runs the game as the
# window smoke test does, stopping where the game fails, or one that judges more after it.
cat >"$scratch/script.sh" <<'SCRIPT'
set -euo pipefail
mode=$1
shift
echo "smoke: starting the game"
bash "$(dirname "$0")/program.sh" game "$@" &
game=$!
if [[ $mode == stops ]]; then
  wait "$game"
else
  wait "$game" || true
  echo "smoke: the picture does not show the menu"
  exit 1
fi
echo "smoke: the game exited cleanly"
SCRIPT

# name | kind (gtest, script, script-goes-on) | what each run does | status | runs | said ("" says
# nothing)
cases=(
  'passes|gtest|pass|0|1|'
  'gtest_once|gtest|tracer pass|0|2|Running it once more.*the second run passed'
  'gtest_twice|gtest|tracer tracer|134|2|Running it once more.*the tracer crashed again in the second run'
  'leak|gtest|leak|134|1|'
  'leak_tracer|gtest|leak+tracer|134|1|not run again: the sanitizers reported more: ==[0-9]+==ERROR: LeakSanitizer: detected memory leaks'
  'asan_tracer|gtest|asan+tracer|134|1|not run again: the sanitizers reported more: ==[0-9]+==ERROR: AddressSanitizer'
  'ubsan_tracer|gtest|ubsan+tracer|134|1|not run again: the sanitizers reported more: world.cpp:120:9: runtime error'
  'failed_tracer|gtest|failed+tracer|134|1|not run again: its cases did not all pass'
  'tracer_exit1|gtest|tracer-exit1|1|1|not run again: status 1, not the sanitizer'
  'tracer_apart|gtest|tracer-apart|134|1|not run again: LeakSanitizer.s fatal error does not follow the tracer.s crash'
  'tracer_sigbus|gtest|tracer-sigbus|134|1|not run again: not the tracer.s crash on signal 11: Tracer caught signal 7'
  'tracer_said|gtest|tracer-said|134|1|not run again: not the tracer.s crash on signal 11: .* in fog_test'
  'script_once|script|tracer pass|0|2|Running it once more.*the second run passed'
  'script_twice|script|tracer tracer|134|2|the tracer crashed again in the second run'
  'script_leak_tracer|script|leak+tracer|134|1|not run again: the sanitizers reported more: ==[0-9]+==ERROR: LeakSanitizer'
  'script_goes_on|script-goes-on|tracer pass|1|1|not run again: the output goes on after'
)
# A report however far before the tracer's lines: the answer must not depend on how long the
# output is.
for report in leak asan ubsan; do
  for bytes in 100000 300000 3000000; do
    cases+=("${report}_tracer_after_$bytes|gtest|$report+tracer:$bytes|134|1|not run again: the sanitizers reported more")
  done
done
cases+=('script_asan_tracer_after_3000000|script|asan+tracer:3000000|134|1|not run again: the sanitizers reported more')
status=0
for c in "${cases[@]}"; do
  IFS='|' read -r name kind what want_status want_runs want_said <<<"$c"
  runs=$scratch/$name.runs
  read -ra what <<<"$what"
  case $kind in
    gtest) command=(gtest bash "$scratch/program.sh" gtest "$runs" "${what[@]}") ;;
    script) command=(script bash "$scratch/script.sh" stops "$runs" "${what[@]}") ;;
    script-goes-on) command=(script bash "$scratch/script.sh" goes-on "$runs" "${what[@]}") ;;
  esac
  got_status=0
  out=$(bash "$retry" "${command[@]}" 2>&1) || got_status=$?
  said=$(grep '^sanitizer_retry: ' <<<"$out" | paste -sd ' ' || true)
  got_runs=$(cat "$runs")
  kept=1
  for ((r = 1; r <= got_runs; r++)); do grep -q "^planted run $r$" <<<"$out" || kept=0; done
  if [[ $got_status != "$want_status" || $got_runs != "$want_runs" || $kept == 0 ]] ||
     { [[ -z $want_said ]] && [[ -n $said ]]; } || ! grep -qE -- "$want_said" <<<"$said"; then
    echo "$name: want status $want_status after $want_runs run(s) saying \"$want_said\";" \
         "got status $got_status after $got_runs run(s), every run's output kept: $kept. Output:"
    echo "$out"
    status=1
  fi
done
exit $status
