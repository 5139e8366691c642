#!/usr/bin/env bash
# Cross-compiles the Windows build with MinGW-w64 and runs it under Wine beside the native
# build: for the same configuration and log, both must write the same bulletin, the same
# standard output and the same exit code. Exits 77 (skipped) when the tools are not installed.
set -euo pipefail
source_dir=$1
native=$2

command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo "no MinGW-w64: skipped"; exit 77; }
wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -n "$wine" ] || { echo "no Wine: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$source_dir" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DDIZ10OVA_TESTS=OFF >/dev/null
cmake --build "$work/build" -j4 >/dev/null
exe=$work/build/diz10ova.exe
export WINEPREFIX=$work/wine WINEDEBUG=-all
"$wine" cmd /c exit >/dev/null 2>&1 || true  # the first start only sets Wine up

failures=0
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
[ "$failures" -eq 0 ]
