#!/usr/bin/env bash
# CI: the record rule lives in log/log_format.h alone. The tool and its tests are built, with the
# sanitizers, from the tree as it stands but for a copy of that header in which kMostCpsDigits is
# 5 and kHighestCps 99999, nothing else changed, put ahead of the real one on the include path.
# Then the readers' differential against the byte reader, and whole runs of the tool on a log of
# 64 MiB that holds 01234 (1234), 99999 and 123456 (no speed): named on one processor and on
# threads, redirected, piped, and with the box under a pseudo-terminal, named and piped. Every
# run must end with 0 and write the bulletin that the rule gives by awk.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-five-digits}
mkdir -p "$build/rule/log"
build=$(cd "$build" && pwd)
rule=$build/rule/log/log_format.h
sed -e 's/kMostCpsDigits = 4;/kMostCpsDigits = 5;/' -e 's/kHighestCps = 4799;/kHighestCps = 99999;/' \
  log/log_format.h >"$rule.new"
if [[ $(diff log/log_format.h "$rule.new" | grep -c '^>') != 2 ]]; then
  echo "five-digits.sh: log/log_format.h does not state kMostCpsDigits = 4 and kHighestCps = 4799" >&2
  exit 1
fi
# Only a changed header makes the build compile everything again.
cmp -s "$rule.new" "$rule" || mv "$rule.new" "$rule"
rm -f "$rule.new"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DDIZ10OVA_SANITIZE=ON -DDIZ10OVA_WERROR=ON \
  -DCMAKE_CXX_FLAGS="-iquote $build/rule" >/dev/null
cmake --build "$build" -j"$(nproc)" --target diz10ova diz10ova_tests >/dev/null
"$build/tests/diz10ova_tests" --gtest_filter='ReaderDifferential.*:WordCps.*' |
  grep -E '^\[ *(OK|FAILED|PASSED) *\]'

work=$build/runs
rm -rf "$work"
mkdir -p "$work"
log=$work/XFER.LOG
# Slow transfers, with the three texts of the rule's edges at the start, in the middle and at the
# end, so that on threads each lies in another slice.
awk 'BEGIN {
  for (k = 1; k <= 1400000; ++k) {
    if (k == 7) printf "U,Six,01-02-95,10:00,SIX.ZIP,Zmodem,1,123456\r\n"
    if (k == 700000) printf "U,Lead,01-02-95,10:00,LEAD.ZIP,Zmodem,1,01234\r\n"
    if (k == 1399990) printf "U,Five,01-02-95,10:00,FIVE.ZIP,Zmodem,1,99999\r\n"
    printf "D,Caller %d,12-23-95,01:02,FILE%d.ZIP,Xmodem,99,%d\r\n", k, k % 1000, k * 7919 % 1000
  }
}' >"$log"
# The table by the rule: the CPS field of a line of eight fields, 1 to 5 digits, 1 to 99999, by
# speed, then by line; the first ten, as speed and alias.
want=$(awk -F, '{ c = $NF; sub(/\r$/, "", c)
    if (NF == 8 && c ~ /^[0-9][0-9]?[0-9]?[0-9]?[0-9]?$/ && c + 0 >= 1 && c + 0 <= 99999)
      print c + 0, NR, $2 }' "$log" | sort -t' ' -k1,1nr -k2,2n | awk 'NR <= 10' | cut -d' ' -f1,3-)
rows() { sed -n 's/.*@X06@POS:8@\(.*\)@POS:34@@X04.*@X02\([0-9]*\)@POS:78@.*/\2 \1/p' "$1"; }
if [[ $(head -n 2 <<<"$want") != $'99999 Five\n1234 Lead' ]] || grep -q Six <<<"$want"; then
  echo "five-digits.sh: the awk table does not rank 99999, then 01234 as 1234, without 123456" >&2
  exit 1
fi

tool=$build/diz10ova
# LeakSanitizer starts a thread of its own at the exit, which strace would count.
export ASAN_OPTIONS=detect_leaks=0
status=0
# check NAME: the bulletin of the run just made in $work/NAME against the rule's table.
check() {
  local got
  got=$(rows "$work/$1/TOP10.BBS")
  if [[ $got == "$want" ]]; then
    echo "five-digits: $1: $(head -n 2 <<<"$got" | tr '\n' ',' | sed 's/,$//'), no 123456${2:+, $2}"
  else
    echo "five-digits.sh: $1: the bulletin's table is not the rule's:" >&2
    diff <(echo "$want") <(echo "$got") >&2 || true
    status=1
  fi
}
run_in() {
  mkdir -p "$work/$1"
  printf '%s\r\n%s\r\n' "$2" "$work/$1/TOP10.BBS" >"$work/$1/diz10ova.CNF"
  cd "$work/$1"
}
run_in one-processor "$log"
taskset -c 0 "$tool" </dev/null
check one-processor
run_in threads "$log"
if command -v strace >/dev/null; then
  strace -f -qq -e trace=clone,clone3 -o "$work/trace" "$tool" </dev/null
  started=$(grep -c clone "$work/trace" || true)
  check threads "$started threads started on $(nproc) processors"
  if ((started == 0 && $(nproc) >= 3)); then
    echo "five-digits.sh: the run on $(nproc) processors started no thread" >&2
    status=1
  fi
else
  "$tool" </dev/null
  check threads "$(nproc) processors"
fi
run_in redirected ""
"$tool" <"$log"
check redirected
run_in piped ""
# shellcheck disable=SC2002 # a pipe, not the file
cat "$log" | "$tool"
check piped
# With the box the terminal is shown the percentage up to 100.
boxed() {
  TERM=xterm script -qec "$1" /dev/null </dev/null >"$work/$2/terminal"
  if ! grep -q 'Percentage Done' "$work/$2/terminal" || ! grep -q '100' "$work/$2/terminal"; then
    echo "five-digits.sh: $2: no box on the terminal" >&2
    status=1
  fi
}
run_in box-named "$log"
boxed "'$tool'" box-named
check box-named "the box drawn"
run_in box-piped ""
boxed "cat '$log' | '$tool'" box-piped
check box-piped "the box drawn"
exit "$status"
