#!/usr/bin/env bash
# The same log must give the same bulletin on every machine the tool ships for: builds the tool
# for Linux x86-64, Linux arm64 (run under qemu-user) and Windows (run under Wine), runs the
# three on the example, the golden fixture's log and generated hostile logs (CR LF, Unix and
# mixed line ends among them), each read by path
# and from standard input, and compares every file left behind, standard output and the exit
# code byte for byte against the x86-64 build. Every case runs in both of the run's modes: with
# standard error not a terminal, where the log is read once, and with standard error on a
# pseudo-terminal (script(1)), where the box is drawn and the log read twice; both must leave
# what the x86-64 build leaves when it reads the log once. Fails on any difference and shows it.
# Windows is left out, with a message, only when MinGW-w64 or Wine cannot be installed.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/apt.sh
source_dir=$PWD
work=$source_dir/build-triple
jobs=$(nproc)

command -v aarch64-linux-gnu-g++ >/dev/null && command -v qemu-aarch64 >/dev/null ||
  apt_install g++-aarch64-linux-gnu qemu-user
windows=1
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! [ -x /usr/lib/wine/wine64 ]; then
  apt_install g++-mingw-w64-x86-64-posix wine64 || true
fi
command -v x86_64-w64-mingw32-g++-posix >/dev/null || windows=
wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -n "$wine" ] || windows=
[ -n "$windows" ] ||
  echo "same-bulletin: SKIPPING Windows: MinGW-w64 or Wine could not be installed; comparing x86-64 and arm64 only"

# build DIR [cmake arguments]: a Release build of the tool alone.
build() {
  local dir=$1
  shift
  cmake -S "$source_dir" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DDIZ10OVA_TESTS=OFF "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" --target diz10ova "${targets[@]}" >/dev/null
}
targets=(diz10ova_hostile_logs)
build "$work/x86-64"
native=$work/x86-64/diz10ova
hostile_logs=$work/x86-64/.ci/diz10ova_hostile_logs
targets=()
# The arm64 build of .ci/arm64.sh, when there is one, is the one its tests passed on.
if [ -f "$source_dir/build-arm64/CMakeCache.txt" ]; then
  cmake --build "$source_dir/build-arm64" -j"$jobs" --target diz10ova >/dev/null
  arm64=$source_dir/build-arm64/diz10ova
else
  build "$work/arm64" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/aarch64-linux-gnu.cmake"
  arm64=$work/arm64/diz10ova
fi
sides="x86-64 arm64"
if [ -n "$windows" ]; then
  build "$work/windows" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake"
  exe=$work/windows/diz10ova.exe
  sides="$sides windows"
  rm -rf "$work/wine"
  export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineserver=$(command -v wineserver || echo "$(dirname "$wine")/wineserver")
  # Without address randomization, as tests/windows_check.sh says why: now and then a start
  # of Debian's Wine finds its shared user data's place taken by the heap and ends at once.
  if setarch -R true 2>/dev/null; then
    printf '#!/bin/sh\nexec setarch -R "%s" "$@"\n' "$wine" >"$work/wine-fixed"
    chmod +x "$work/wine-fixed"
    wine=$work/wine-fixed
  fi
  trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true # the first start only sets Wine up
fi

logs=$work/logs
rm -rf "$logs" "$work/runs"
mkdir -p "$logs" "$work/runs"
"$hostile_logs" "$logs"
cp "$source_dir/examples/XFER.LOG" "$logs/example"
cp "$source_dir/tests/data/top10/XFER.LOG" "$logs/top10"

# run SIDE: the tool of that side in the current directory, standard input and output as given.
run() {
  case $1 in
    x86-64) timeout 300 "$native" ;;
    arm64) timeout 300 qemu-aarch64 -L /usr/aarch64-linux-gnu "$arm64" ;;
    windows) timeout 300 "$wine" "$exe" 2>/dev/null ;;
  esac
}

# run_boxed SIDE INPUT OUTPUT: the same with standard error on a pseudo-terminal, so that the
# box is drawn; the exit code is written to OUTPUT.code. Windows draws on a Wine console.
run_boxed() {
  local command
  case $1 in
    x86-64) command="'$native'" ;;
    arm64) command="qemu-aarch64 -L /usr/aarch64-linux-gnu '$arm64'" ;;
    windows)
      local input_windows output_windows exe_windows
      input_windows=NUL
      [ "$2" = /dev/null ] || input_windows=$("$wine" winepath -w "$2" 2>/dev/null | tr -d '\r')
      output_windows=$("$wine" winepath -w "$3" 2>/dev/null | tr -d '\r')
      exe_windows=$("$wine" winepath -w "$exe" 2>/dev/null | tr -d '\r')
      # cmd gives the exit code back as its own. Under load Wine now and then fails to start a
      # console program under a pseudo-terminal at all, leaving no output file, where the tool
      # would have made one in any case: that start is tried again, up to three times.
      local try
      for try in 1 2 3; do
        TERM=xterm script -qec "timeout 300 '$wine' cmd /c '$exe_windows <$input_windows >$output_windows'" \
          /dev/null </dev/null >/dev/null 2>&1
        echo $? >"$3.code"
        [ -e "$3" ] && return
        echo "same-bulletin: Wine started no program for $3 (try $try)" >&2
        # In one run three starts made one right after the other all failed so: the next one
        # waits until Wine's server and its helpers have ended, and nothing of the last is left.
        timeout 60 "$wineserver" -w >/dev/null 2>&1 || true
        sleep 1
      done
      return
      ;;
  esac
  TERM=xterm script -qec "timeout 300 $command <'$2' >'$3'; echo \$? >'$3.code'" /dev/null \
    </dev/null >/dev/null 2>&1 || true
}

# show_difference FILE-A FILE-B: the first differing byte and the bytes from there on.
show_difference() {
  cmp "$1" "$2" || true
  local at
  at=$(cmp "$1" "$2" 2>/dev/null | sed -n 's/.* byte \([0-9]*\).*/\1/p' || true)
  [ -n "$at" ] || return 0
  for file in "$1" "$2"; do
    echo "  ${file#"$work/runs/"} from byte $at:"
    od -An -c -j $((at - 1)) -N 48 "$file" | sed 's/^/   /'
  done
}

passed=0
failed=0
# check NAME LOG MODE: MODE is "path" (the log named in the configuration), "input" (the log on
# standard input), "output" (the bulletin on standard output), or a failure: "missing-log",
# "missing-directory" (the bulletin's).
check() {
  local name=$1 log=$2 mode=$3 case=$1-$3
  for run_side in $sides $(for side in $sides; do echo "$side-boxed"; done); do
    local side=${run_side%-boxed}
    local dir=$work/runs/$case/$run_side
    mkdir -p "$dir"
    case $mode in
      path) cp "$log" "$dir/XFER.LOG" && printf 'XFER.LOG\r\nTOP10.BBS\r\n' >"$dir/diz10ova.CNF" ;;
      input) printf '\r\nTOP10.BBS\r\n' >"$dir/diz10ova.CNF" ;;
      output) cp "$log" "$dir/XFER.LOG" && printf 'XFER.LOG\r\n' >"$dir/diz10ova.CNF" ;;
      missing-log) printf 'NOPE.LOG\r\nTOP10.BBS\r\n' >"$dir/diz10ova.CNF" ;;
      missing-directory)
        cp "$log" "$dir/XFER.LOG" && printf 'XFER.LOG\r\nNODIR/TOP10.BBS\r\n' >"$dir/diz10ova.CNF"
        ;;
    esac
    local input=/dev/null
    [ "$mode" != input ] || input=$log
    (
      cd "$dir"
      set +e
      if [ "$run_side" = "$side" ]; then
        run "$side" <"$input" >"$work/runs/$case/$run_side.stdout"
        echo $? >"$work/runs/$case/$run_side.exit-code"
      else
        run_boxed "$side" "$input" "$work/runs/$case/$run_side.stdout"
        mv "$work/runs/$case/$run_side.stdout.code" "$work/runs/$case/$run_side.exit-code"
      fi
    )
    mv "$work/runs/$case/$run_side.stdout" "$dir/standard-output"
    mv "$work/runs/$case/$run_side.exit-code" "$dir/exit-code"
  done
  local reference=$work/runs/$case/x86-64 differs=
  for side in $sides $(for side in $sides; do echo "$side-boxed"; done); do
    [ "$side" != x86-64 ] || continue
    local other=$work/runs/$case/$side
    local names
    names=$( (ls -A "$reference" && ls -A "$other") | sort -u)
    for file in $names; do
      if [ ! -e "$reference/$file" ] || [ ! -e "$other/$file" ]; then
        echo "DIFFERENT: $case: $file is left by only one of x86-64 and $side"
        differs=1
      elif [ "$file" = exit-code ] && ! cmp -s "$reference/$file" "$other/$file"; then
        echo "DIFFERENT: $case: exit code $(cat "$reference/$file") on x86-64, $(cat "$other/$file") on $side"
        differs=1
      elif ! cmp -s "$reference/$file" "$other/$file"; then
        echo "DIFFERENT: $case: $file of x86-64 and $side"
        show_difference "$reference/$file" "$other/$file"
        differs=1
      fi
    done
  done
  if [ -n "$differs" ]; then
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
    local bulletin=none
    [ "$mode" != output ] || bulletin="standard output"
    [ ! -f "$reference/TOP10.BBS" ] || bulletin="$(wc -c <"$reference/TOP10.BBS") bytes"
    echo "same: $case (exit $(cat "$reference/exit-code"), bulletin: $bulletin)"
  fi
}

for log in "$logs"/*; do
  name=$(basename "$log")
  check "$name" "$log" path
  check "$name" "$log" input
done
check example "$logs/example" output
check realistic-40000 "$logs/realistic-40000" output
check example "$logs/example" missing-log
check example "$logs/example" missing-directory

echo "same-bulletin compared: $sides"
echo "same-bulletin: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
