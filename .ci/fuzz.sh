#!/usr/bin/env bash
# CI: builds the libFuzzer targets with clang (sanitizers on, warnings as errors) and runs each
# for a bounded time on a copy of its seed corpus, so the checked-in corpus stays as it is.
# Fails when a target crashes, leaks, times out or breaks one of its checks.
# FUZZ_SECONDS sets the time per target (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/apt.sh
seconds=${FUZZ_SECONDS:-60}
build=build-fuzz
# libFuzzer and clang's sanitizers come with clang's runtime package, which a bare clang lacks.
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
  clang++ -fsanitize=fuzzer,address,undefined -x c++ - -o /dev/null 2>/dev/null; then
  apt_install libclang-rt-14-dev
fi
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDIZ10OVA_FUZZ=ON -DDIZ10OVA_TESTS=OFF -DDIZ10OVA_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_log fuzz_config fuzz_view

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
for target in fuzz_log fuzz_config fuzz_view; do
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  cp fuzz/corpus/"$target"/* "$work/$target/corpus/"
  echo "fuzz: $target for ${seconds}s, max_len 4096, seeds fuzz/corpus/$target"
  if "$build/fuzz/$target" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/$target/artifacts/" "$work/$target/corpus" \
    >"$work/$target/log" 2>&1; then
    grep -E "^Done" "$work/$target/log" | sed "s/^/fuzz: $target: /"
    echo "fuzz: $target passed"
    passed=$((passed + 1))
  else
    tail -n 60 "$work/$target/log"
    for artifact in "$work/$target/artifacts"/*; do
      [ -e "$artifact" ] || continue
      echo "fuzz: $target failed on $(basename "$artifact"), bytes:"
      od -An -c "$artifact" | head -n 20
    done
    echo "fuzz: $target FAILED"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
