#!/usr/bin/env bash
# CI runs as root, and root writes through read-only permission bits, so the test of a read-only
# directory and bulletin skips in the main pass. Here the real-fault tests run once more without
# the capabilities that override those bits, so the refusals really happen. Needs the tests built
# in build-test, or in the build directory given.
set -euo pipefail
cd "$(dirname "$0")/.."
tests=${1:-build-test}/tests/diz10ova_tests
run=("$tests" --gtest_filter='RealFaults.*')
[ "$(id -u)" -ne 0 ] || run=(setpriv --bounding-set=-dac_override,-dac_read_search,-fowner "${run[@]}")
out=$("${run[@]}" 2>&1) || { echo "$out"; exit 1; }
echo "$out" | grep -E '^\[ *(OK|SKIPPED|FAILED|PASSED) *\]'
# The point of this pass is the read-only case: it must have run and passed, not skipped.
if ! echo "$out" | grep -q 'OK \] RealFaults.ReadOnlyPlacesRefuseTheBulletin'; then
  echo "the read-only case did not run without the override capabilities" >&2
  exit 1
fi
