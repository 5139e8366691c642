#!/usr/bin/env bash
# CI: static analysis of the product code, failing on any finding. The product folders are the
# checked rows of the layout table in docs/DEVELOPING.md (app/ log/ rank/ output/ platform/
# view/).
# First every include is checked against that table, and every C++ file in git against the
# checked-in .clang-format. Then clang-tidy runs with the checks of
# .clang-tidy on the POSIX build's compile commands, and on the Windows sources (those only the
# MinGW-w64 build compiles) through that build's when MinGW-w64 is installed; cppcheck runs over the same folders, every
# platform's sources. In tests/, fuzz/, bench/ and .ci/ only the naming scheme is checked.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
status=0

# The product sources a build compiles, from its compile commands, one path a line.
compiled_sources() {
  sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$1/compile_commands.json" | grep -E "$product" |
    sort -u
}

# The findings of a clang-tidy log, each with its source line, without colour codes.
findings() {
  sed 's/\x1b\[[0-9;]*m//g' "$1" | grep -E -A2 '(warning|error): ' || true
}

# The layout table of docs/DEVELOPING.md, one line for each folder named in a row's first
# column: the folder; "anything" for a row whose last column says so, which is not product code,
# else "checked"; then the folders it may include, and "os" when it may include the operating
# system's headers.
layout_table() {
  awk -F'|' '
    function names(cell,   out, name) {
      out = ""
      while (match(cell, /`[^`]*`/)) {
        name = substr(cell, RSTART + 1, RLENGTH - 2); sub(/\/$/, "", name); out = out " " name
        cell = substr(cell, RSTART + RLENGTH)
      }
      return out
    }
    /^## / { in_layout = ($0 == "## Layout") }
    in_layout && /^\| `/ {
      allowed = $(NF - 1)
      rule = allowed ~ /^ *anything/ ? "anything" : "checked" names(allowed)
      if (rule != "anything" && allowed ~ /system headers/) rule = rule " os"
      count = split(substr(names($2), 2), folders, " ")
      for (k = 1; k <= count; ++k) print folders[k], rule
    }' docs/DEVELOPING.md
}

# The checked rows: the folder, then what it may include.
layout_rules() {
  layout_table | sed -n 's/^\([^ ]*\) checked/\1/p'
}

# Fails on an include that the layout table does not allow: a product header from a folder not
# in the file's row, or outside platform/, an angle-bracket header that is not the C++ standard
# library's (no extension) or a compiler's SIMD intrinsics.
check_layout() {
  local failed=0 rules folder allowed file line target top
  rules=$(layout_rules)
  if [ -z "$rules" ]; then
    echo "lint: no layout table under \"## Layout\" in docs/DEVELOPING.md"
    return 1
  fi
  # A folder of sources that the table does not name would go unchecked.
  while IFS= read -r folder; do
    if ! grep -qxF "$folder" <(layout_table | cut -d' ' -f1); then
      echo "$folder/: holds sources but has no row in the layout table of docs/DEVELOPING.md"
      failed=1
    fi
  done < <(git ls-files '*.cpp' '*.h' | grep / | cut -d/ -f1 | sort -u)
  while read -r folder allowed; do
    [ -d "$folder" ] || continue
    while IFS= read -r file; do
      while IFS= read -r line; do
        target=${line#*[\"<]}
        target=${target%%[\">]*}
        if [[ $line == *'"'* ]]; then
          top=${target%%/*}
          [ "$top" != "$target" ] && [[ " $allowed " == *" $top "* ]] && continue
          echo "$file: includes \"$target\", but $folder/ may include only: ${allowed% os}"
        else
          [[ " $allowed " == *" os "* ]] && continue
          [[ " $allowed " == *" <$target> "* ]] && continue
          [[ $target != */* && $target != *.* ]] && continue
          [[ $target =~ ^(arm_neon|[a-z]*mmintrin)\.h$ ]] && continue
          echo "$file: includes <$target>, a system header outside platform/"
        fi
        failed=1
      done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" || true)
    done < <(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
  done <<<"$rules"
  return "$failed"
}

# Fails on a C++ file in git that clang-format would change, naming each one.
check_format() {
  local failed=0 file
  if ! command -v clang-format >/dev/null; then
    echo "lint: no clang-format (apt-get install clang-format)"
    return 1
  fi
  while IFS= read -r file; do
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
      echo "$file: not as .clang-format lays it out (clang-format -i $file)"
      failed=1
    fi
  done < <(git ls-files '*.cpp' '*.h')
  return "$failed"
}

echo "lint: layout of the includes"
check_layout || status=1
echo "lint: clang-format"
check_format || status=1
mapfile -t folders < <(layout_rules | cut -d' ' -f1)
alternatives=$(IFS='|'; echo "${folders[*]}")
product="^$root/($alternatives)/"
headers="/($alternatives)/[^/]*\.h$"

# The compile commands are all that is needed: nothing is built.
cmake -S . -B build-lint -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DDIZ10OVA_TESTS=OFF >/dev/null
echo "lint: clang-tidy, POSIX sources"
run-clang-tidy -p build-lint -j"$jobs" -quiet -header-filter="$headers" "$product" >build-lint/clang-tidy.log 2>&1 || status=1
findings build-lint/clang-tidy.log

if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  cmake -S . -B build-lint/mingw -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Debug -DDIZ10OVA_TESTS=OFF >/dev/null
  # clang reads the sources as MinGW-w64 does, with its libstdc++ but clang's own intrinsics.
  extra=(-extra-arg-before=--target=x86_64-w64-mingw32 -extra-arg-before=-nostdinc++)
  while read -r dir; do
    extra+=("-extra-arg=-isystem$dir")
  done < <(x86_64-w64-mingw32-g++-posix -E -x c++ -v - </dev/null 2>&1 |
    sed -n '/#include <...> search starts here:/,/End of search list./p' | grep '^ .*/c++')
  # The sources only the Windows build compiles; the others were read in the POSIX run.
  mapfile -t windows_sources < <(comm -13 <(compiled_sources build-lint) \
    <(compiled_sources build-lint/mingw))
  echo "lint: clang-tidy, Windows sources: ${windows_sources[*]#"$root/"}"
  if [ ${#windows_sources[@]} -eq 0 ]; then
    echo "lint: the MinGW-w64 build compiles no product source that the POSIX build does not"
    status=1
  else
    run-clang-tidy -p build-lint/mingw -j"$jobs" -quiet -header-filter="$headers" "${extra[@]}" \
      "^($(IFS='|'; echo "${windows_sources[*]//./\\.}"))$" \
      >build-lint/clang-tidy-windows.log 2>&1 || status=1
    findings build-lint/clang-tidy-windows.log
  fi
else
  echo "lint: no MinGW-w64, so clang-tidy skips the Windows sources (cppcheck still reads them)"
fi

# Tests, fuzz targets and benchmarks follow the product's naming scheme; only that check runs on
# them, as their GoogleTest macros and fixtures trip many of the others.
cmake -S . -B build-lint/all -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DDIZ10OVA_FUZZ=ON -DDIZ10OVA_BENCH="$(pkg-config --exists benchmark && echo ON || echo OFF)" \
  >/dev/null
echo "lint: naming in tests/, fuzz/, bench/ and .ci/"
run-clang-tidy -p build-lint/all -j"$jobs" -quiet -checks='-*,readability-identifier-naming' \
  -header-filter='/(tests|fuzz|bench)/[^/]*\.h$' "^$root/(tests|fuzz|bench|\.ci)/" \
  >build-lint/clang-tidy-naming.log 2>&1 || status=1
findings build-lint/clang-tidy-naming.log

echo "lint: cppcheck"
cppcheck --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
  --std=c++20 --language=c++ -I . -j"$jobs" -q "${folders[@]}" || status=1

if [ "$status" -eq 0 ]; then echo "lint: clean"; else echo "lint: FAILED"; fi
exit "$status"
