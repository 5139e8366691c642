#!/usr/bin/env bash
# The Windows build under Wine. Cross-compiles it once with MinGW-w64, then:
#   1. runs the end-to-end suites of the native test binary against the .exe;
#   2. runs it beside the native build on nine cases: for the same configuration and log both
#      must write the same bulletin, the same standard output and the same exit code;
#   3. draws the progress box on a Wine console in a pseudo-terminal, in code page 437 and in
#      code page 850, where the box glyphs must still show as themselves; so does a test build
#      that draws with the console's own calls, as on consoles that take no control sequences;
#   4. reads a log piped to standard input straight from the pipe without the box, and with the
#      box through its temporary file in the folder TMP names, failing with 3 and that folder
#      where it cannot be made;
#   5. runs diz10ova-view.exe: its outputs are the native viewer's golden files, it fails on a
#      missing file with exit 1, and it shows the bulletin on a Wine console, and box glyphs as
#      themselves there in code page 437 and in code page 850.
# Exits 77 (skipped) when MinGW-w64 or Wine is not installed.
# Usage: windows_check.sh SOURCE_DIR NATIVE_TOOL NATIVE_TESTS WINDOWS_BUILD_DIR
set -Eeuo pipefail
# A step that fails ends the check; say which one, since many of them throw their output away.
# Under set +e a failing status is expected and said by the check itself.
trap 'status=$?; [[ $- != *e* ]] || echo "windows_check.sh: line $LINENO ended the check with $status: $BASH_COMMAND" >&2' ERR
source_dir=$1
native=$2
native_tests=$3
build=$4

# The reason goes where ctest prints it after the run (skip_reasons.cpp); the suites run below
# under Wine are not ctest's tests, so their skips are not recorded.
skip_dir=${DIZ10OVA_SKIP_DIR:-}
unset DIZ10OVA_SKIP_DIR
skip() {
  echo "$1: skipped"
  if [ -n "$skip_dir" ]; then echo "WindowsBuildMatchesNative: $1" >"$skip_dir/WindowsBuildMatchesNative.txt"; fi
  exit 77
}
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  skip "no MinGW-w64 (apt-get install g++-mingw-w64-x86-64-posix)"
wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -n "$wine" ] || skip "no Wine (apt-get install wine64)"
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || skip "no wineserver next to $wine (apt-get install wine64)"

cmake -S "$source_dir" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DDIZ10OVA_TESTS=OFF >/dev/null
cmake --build "$build" --target diz10ova diz10ova-view -j"$(nproc)" >/dev/null
exe=$build/diz10ova.exe
view_exe=$build/diz10ova-view.exe
cmake -S "$source_dir" -B "$build/console-calls" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DDIZ10OVA_TESTS=OFF -DCMAKE_CXX_FLAGS=-DDIZ10OVA_CONSOLE_WITHOUT_SEQUENCES >/dev/null
cmake --build "$build/console-calls" --target diz10ova -j"$(nproc)" >/dev/null
calls_exe=$build/console-calls/diz10ova.exe

work=$(mktemp -d)
# Debian's Wine loader has no preloader and lies at 0x7d000000; the kernel puts its heap at a
# random place up to 1 GiB above, which now and then covers 0x7ffe0000, where every Windows
# process must map its shared user data. Such a start ends with 1 ("failed to map the shared
# user data: c0000018", hidden by WINEDEBUG=-all). Without address randomization the heap
# follows the loader, so every start is laid out alike; the processes Wine starts inherit that.
if setarch -R true 2>/dev/null; then
  printf '#!/bin/sh\nexec setarch -R "%s" "$@"\n' "$wine" >"$work/wine"
  chmod +x "$work/wine"
  wine=$work/wine
fi
export WINEPREFIX=$work/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine leaves its server's folder in TMPDIR; here it goes with the rest.
export TMPDIR=$work
trap '"$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
# One server for every run. A server that a run starts itself would keep that run's output
# pipes open for seconds after the tool has ended.
mkdir "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true # the first start only sets Wine up

failures=0

echo "== end-to-end suites against $exe"
DIZ10OVA_TOOL=$exe DIZ10OVA_TOOL_LAUNCHER=$wine "$native_tests" --gtest_brief=1 \
  --gtest_filter='Run.*:ToolBulletin.*:OnlyABulletin.*:Hostile*:RealFaults*' ||
  failures=$((failures + 1))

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
# Only a bulletin is overwritten: both refuse with 5 and leave the log and the configuration.
check same-path-twice 'XFER.LOG\r\nXFER.LOG\r\n'
check bulletin-path-names-the-configuration 'XFER.LOG\r\ndiz10ova.CNF\r\n'
check stray-empty-first-line '\r\nXFER.LOG\r\n' "$source_dir/examples/XFER.LOG"

echo "== the progress box on a Wine console"
box_top="╓  diz10ova -- Top 10 Cps Bulletin Generator  ╖"
box_middle="│ Percentage Done :                           │"
box_bottom="╙─────────────────────────────────────────────╜"
console_dir=$work/console
mkdir -p "$console_dir"
cp "$source_dir/examples/XFER.LOG" "$console_dir/"
printf 'XFER.LOG\r\nTOP10.BBS\r\n' >"$console_dir/diz10ova.CNF"
# draw EXE PAGE: what the terminal receives while EXE runs on a Wine console in code page PAGE.
draw() {
  local windows_exe
  windows_exe=$("$wine" winepath -w "$1" 2>/dev/null | tr -d '\r')
  # Wine shows its console on the terminal in the locale's encoding, UTF-8 here.
  (cd "$console_dir" && LANG=C.UTF-8 LC_ALL=C.UTF-8 script -qec \
    "'$wine' cmd /c 'chcp $2 >NUL & $windows_exe'" /dev/null </dev/null) || true
  [ -s "$console_dir/TOP10.BBS" ] || echo "(no bulletin written)"
  rm -f "$console_dir/TOP10.BBS"
}
# Wine draws its console on the terminal with sequences of its own: the three lines of the box,
# the last percentage, its colours blue, red and cyan, and the cursor put at column 21 of row 2
# for the percentage must all be there.
box_lines=("$box_top" "$box_middle" "$box_bottom")
box_sequences=($'\e[34m' $'\e[31m' $'\e[36m' $'\e[2;21H')
for page in 437 850; do
  for variant in sequences console-calls; do
    if [ $variant = sequences ]; then tool=$exe; else tool=$calls_exe; fi
    screen=$console_dir/$variant.$page
    draw "$tool" $page >"$screen"
    text=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1b[78]//g; s/\r//g' "$screen")
    missing=""
    for line in "${box_lines[@]}"; do
      grep -qxF -- "$line" <<<"$text" || missing="$missing [$line]"
    done
    grep -qF 100 <<<"$text" || missing="$missing [100]"
    for sequence in "${box_sequences[@]}"; do
      grep -qF -- "$sequence" "$screen" || missing="$missing [$(cat -v <<<"$sequence")]"
    done
    if [ -z "$missing" ] && ! grep -q "no bulletin written" <<<"$text"; then
      echo "box drawn: code page $page, $variant"
    else
      echo "BOX NOT DRAWN: code page $page, $variant, missing$missing"
      head -c 2000 "$screen" | cat -v && echo
      failures=$((failures + 1))
    fi
  done
done

echo "== the temporary file for a log on standard input"
# Wine takes TMP from its registry, not from the environment it was started in.
set_tmp() {
  local said
  said=$("$wine" reg add 'HKCU\Environment' /v TMP /d "$1" /f </dev/null 2>&1) || {
    echo "cannot set TMP to $1 in Wine's registry: $said"
    return 1
  }
}
temp_dir=$work/temporary
mkdir -p "$temp_dir/folder"
cp "$source_dir/examples/XFER.LOG" "$temp_dir/"
printf '\r\nTOP10.BBS\r\n' >"$temp_dir/diz10ova.CNF"
: >"$temp_dir/NOTADIR"
temp_windows=$("$wine" winepath -w "$temp_dir" 2>/dev/null | tr -d '\r')
exe_windows=$("$wine" winepath -w "$exe" 2>/dev/null | tr -d '\r')
for place in missing NOTADIR; do
  set_tmp "$temp_windows\\$place"
  # Without the box the pipe is read once, straight, and no temporary file is wanted.
  set +e
  (cd "$temp_dir" && cat XFER.LOG | "$wine" "$exe" >/dev/null 2>&1)
  code=$?
  set -e
  if [ $code -eq 0 ] && cmp -s "$temp_dir/TOP10.BBS" "$work/example/native/TOP10.BBS"; then
    echo "temporary folder $place, no box: read straight from the pipe"
  else
    echo "WRONG for temporary folder $place without the box: exit $code"
    failures=$((failures + 1))
  fi
  rm -f "$temp_dir/TOP10.BBS"
  # With the box, on a Wine console, the pipe is copied for the second pass; the console wraps
  # the message at its width, so its lines are joined.
  got=$(cd "$temp_dir" && LANG=C.UTF-8 LC_ALL=C.UTF-8 script -qec \
    "'$wine' cmd /c 'type XFER.LOG | $exe_windows'" /dev/null </dev/null 2>/dev/null |
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\r//g' | tr -d '\n' || true)
  want="Runtime error 003 at create temporary file in \"$temp_windows\\$place\"."
  if grep -qF -- "$want" <<<"$got" && [ ! -e "$temp_dir/TOP10.BBS" ]; then
    echo "temporary folder $place, with the box: 3"
  else
    echo "WRONG for temporary folder $place with the box: $(head -c 600 <<<"$got" | cat -v)"
    failures=$((failures + 1))
  fi
done
set_tmp "$temp_windows\\folder"
set +e
(cd "$temp_dir" && cat XFER.LOG | "$wine" "$exe" >/dev/null 2>&1)
code=$?
set -e
if [ $code -eq 0 ] && cmp -s "$temp_dir/TOP10.BBS" "$work/example/native/TOP10.BBS" &&
  [ -z "$(ls -A "$temp_dir/folder")" ]; then
  echo "temporary folder that exists: the bulletin of the example, nothing left behind"
else
  echo "WRONG with a temporary folder that exists: exit $code, left: $(ls -A "$temp_dir/folder")"
  failures=$((failures + 1))
fi

echo "== diz10ova-view.exe"
view_data=$source_dir/tests/data/view
for source in "$view_data/every_rule.BBS" "$source_dir/tests/data/top10/TOP10.BBS"; do
  name=$(basename "$source" .BBS)
  for pair in ":terminal" "--plain:plain" "--ansi:ans" "--html:html"; do
    option=${pair%%:*}
    golden=$view_data/$name.${pair#*:}
    if (cd "$(dirname "$source")" && "$wine" "$view_exe" $option "$(basename "$source")" 2>/dev/null) |
      cmp -s - "$golden"; then
      echo "same: $name ${option:-(terminal)}"
    else
      echo "DIFFERENT: $name ${option:-(terminal)} from $golden"
      failures=$((failures + 1))
    fi
  done
done
set +e
missing_message=$(cd "$work" && "$wine" "$view_exe" NOPE.BBS 2>&1 >/dev/null)
code=$?
set -e
if [ $code -eq 1 ] && [[ "$missing_message" == "diz10ova-view: NOPE.BBS: "* ]]; then
  echo "missing file: 1, $missing_message"
else
  echo "WRONG for a missing file: exit $code, $missing_message"
  failures=$((failures + 1))
fi
# On a Wine console the bulletin's frame and title must come out, in its colours.
bulletin_windows=$("$wine" winepath -w "$source_dir/tests/data/top10/TOP10.BBS" 2>/dev/null | tr -d '\r')
view_windows=$("$wine" winepath -w "$view_exe" 2>/dev/null | tr -d '\r')
screen=$(LANG=C.UTF-8 LC_ALL=C.UTF-8 script -qec \
  "'$wine' cmd /c '$view_windows $bulletin_windows'" /dev/null </dev/null || true)
text=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\r//g' <<<"$screen")
if grep -qF "Top 10 Cps" <<<"$text" && grep -qF -- "-===-====" <<<"$text" &&
  grep -qF $'\e[34;40m' <<<"$screen"; then
  echo "bulletin shown on a Wine console"
else
  echo "BULLETIN NOT SHOWN on a Wine console:"
  head -c 2000 <<<"$screen" | cat -v && echo
  failures=$((failures + 1))
fi

# Its glyphs come out as themselves whatever the console's code page: 437, or 850, where the
# console would show the bytes of another page as other letters.
printf '@X1F\xc4\xb3\xdb\xb1 box\r\n' >"$work/GLYPHS.BBS"
glyphs_windows=$("$wine" winepath -w "$work/GLYPHS.BBS" 2>/dev/null | tr -d '\r')
for page in 437 850; do
  screen=$(LANG=C.UTF-8 LC_ALL=C.UTF-8 script -qec \
    "'$wine' cmd /c 'chcp $page >NUL & $view_windows $glyphs_windows'" /dev/null </dev/null || true)
  text=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\r//g' <<<"$screen")
  if grep -qF "─│█▒ box" <<<"$text"; then
    echo "viewer glyphs on a Wine console: code page $page"
  else
    echo "VIEWER GLYPHS WRONG on a Wine console in code page $page:"
    head -c 2000 <<<"$screen" | cat -v && echo
    failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ]
