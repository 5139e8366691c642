#!/usr/bin/env bash
# CI: static analysis of the product code (app/ log/ rank/ output/ platform/), failing on any
# finding. clang-tidy runs with the checks of .clang-tidy on the POSIX build's compile commands,
# and on the Windows sources through a MinGW-w64 build's when MinGW-w64 is installed; cppcheck
# runs over the same directories, every platform's sources. tests/ and fuzz/ are not linted.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
product="^$root/(app|log|rank|output|platform)/"
status=0

# The findings of a clang-tidy log, each with its source line, without colour codes.
findings() {
  sed 's/\x1b\[[0-9;]*m//g' "$1" | grep -E -A2 '(warning|error): ' || true
}

# The compile commands are all that is needed: nothing is built.
cmake -S . -B build-lint -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DDIZ10OVA_TESTS=OFF >/dev/null
echo "lint: clang-tidy, POSIX sources"
run-clang-tidy -p build-lint -j"$jobs" -quiet "$product" >build-lint/clang-tidy.log 2>&1 || status=1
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
  echo "lint: clang-tidy, Windows sources"
  run-clang-tidy -p build-lint/mingw -j"$jobs" -quiet "${extra[@]}" \
    "^$root/platform/(windows_env|error_number_windows|console)\.cpp$" \
    >build-lint/clang-tidy-windows.log 2>&1 || status=1
  findings build-lint/clang-tidy-windows.log
else
  echo "lint: no MinGW-w64, so clang-tidy skips the Windows sources (cppcheck still reads them)"
fi

echo "lint: cppcheck"
cppcheck --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
  --std=c++20 --language=c++ -I . -j"$jobs" -q app log rank output platform || status=1

if [ "$status" -eq 0 ]; then echo "lint: clean"; else echo "lint: FAILED"; fi
exit "$status"
