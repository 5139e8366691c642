#!/usr/bin/env bash
# The Windows build under Wine. Cross-compiles it once with MinGW-w64, then:
#   1. runs the end-to-end suites of the native test binary against the .exe;
#   2. runs it beside the native build on six cases: for the same configuration and log both
#      must write the same bulletin, the same standard output and the same exit code;
#   3. draws the progress box on a Wine console in a pseudo-terminal, in code page 437 and in
#      code page 850, where the box glyphs must still show as themselves.
# Exits 77 (skipped) when MinGW-w64 or Wine is not installed.
# Usage: windows_check.sh SOURCE_DIR NATIVE_TOOL NATIVE_TESTS WINDOWS_BUILD_DIR
set -euo pipefail
source_dir=$1
native=$2
native_tests=$3
build=$4

command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo "no MinGW-w64: skipped"; exit 77; }
wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -n "$wine" ] || { echo "no Wine: skipped"; exit 77; }
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || { echo "no wineserver: skipped"; exit 77; }

cmake -S "$source_dir" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DDIZ10OVA_TESTS=OFF >/dev/null
cmake --build "$build" --target diz10ova -j"$(nproc)" >/dev/null
exe=$build/diz10ova.exe

work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '"$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
# One server for every run. A server that a run starts itself would keep that run's output
# pipes open for seconds after the tool has ended.
mkdir "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true # the first start only sets Wine up

failures=0

echo "== end-to-end suites against $exe"
DIZ10OVA_TOOL=$exe DIZ10OVA_TOOL_LAUNCHER=$wine "$native_tests" --gtest_brief=1 \
  --gtest_filter='Run.*:ToolBulletin.*:Hostile*:RealFaults*' || failures=$((failures + 1))

echo "== the same results as the native build"
# check NAME CONFIG [stdin-file]: runs both builds in fresh copies of the example.
check() {
  local name=$1 config=$2 input=${3:-/dev/null}
  for side in native windows; do
    mkdir -p "$work/$name/$side"
    cp "$source_dir/examples/XFER.LOG" "$work/$name/$side/"
    printf '%b' "$config" >"$work/$name/$side/diz10ova.CNF"
    (
      cd "$work/$name/$side"
      set +e
      if [ $side = native ]; then "$native" <"$input" >out; else "$wine" "$exe" <"$input" >out 2>/dev/null; fi
      echo $? >rc
    )
  done
  if diff -r "$work/$name/native" "$work/$name/windows" >/dev/null; then
    echo "same: $name (exit $(cat "$work/$name/native/rc"))"
  else
    echo "DIFFERENT: $name"
    diff -r "$work/$name/native" "$work/$name/windows" | head -20 || true
    failures=$((failures + 1))
  fi
}

check example 'XFER.LOG\r\nTOP10.BBS\r\n'
check bulletin-on-standard-output 'XFER.LOG\r\n'
check log-on-standard-input '\r\nTOP10.BBS\r\n' "$source_dir/examples/XFER.LOG"
check missing-log 'NOPE.LOG\r\nTOP10.BBS\r\n'
check missing-directory 'XFER.LOG\r\nNODIR/TOP10.BBS\r\n'
check directory-as-bulletin 'XFER.LOG\r\n.\r\n'

echo "== the progress box on a Wine console"
box_top="╓  diz10ova -- Top 10 Cps Bulletin Generator  ╖"
box_middle="│ Percentage Done :                           │"
box_bottom="╙─────────────────────────────────────────────╜"
console_dir=$work/console
mkdir -p "$console_dir"
cp "$source_dir/examples/XFER.LOG" "$console_dir/"
printf 'XFER.LOG\r\nTOP10.BBS\r\n' >"$console_dir/diz10ova.CNF"
windows_exe=$("$wine" winepath -w "$exe" 2>/dev/null | tr -d '\r')
for page in 437 850; do
  # Wine shows its console on the terminal in the locale's encoding, UTF-8 here; what is left
  # once the control sequences are taken out is the text the tool wrote.
  (cd "$console_dir" && LANG=C.UTF-8 LC_ALL=C.UTF-8 script -qec \
    "'$wine' cmd /c 'chcp $page >NUL & $windows_exe'" /dev/null </dev/null >"screen.$page") || true
  text=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\r//g' "$console_dir/screen.$page")
  missing=""
  for line in "$box_top" "$box_middle" "$box_bottom" "100"; do
    grep -qxF -- "$line" <<<"$text" || missing="$missing [$line]"
  done
  if [ -z "$missing" ] && [ -s "$console_dir/TOP10.BBS" ]; then
    echo "box drawn: code page $page"
  else
    echo "BOX NOT DRAWN: code page $page, missing$missing"
    head -c 2000 "$console_dir/screen.$page" | cat -v
    failures=$((failures + 1))
  fi
  rm -f "$console_dir/TOP10.BBS"
done

[ "$failures" -eq 0 ]
