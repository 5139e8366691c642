#!/usr/bin/env bash
# The 64-bit ARM Linux build: cross-compiled with Debian's aarch64 toolchain and every unit and
# end-to-end test run under qemu-user, where long double, char signedness and the NEON byte scan
# differ from x86-64. The Windows build's test is the native build's business.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/apt.sh

missing=()
command -v aarch64-linux-gnu-g++ >/dev/null || missing+=(g++-aarch64-linux-gnu)
command -v qemu-aarch64 >/dev/null || missing+=(qemu-user)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(libgtest-dev)
apt_install "${missing[@]}"

# Release, as the tool ships: it also builds faster than with debug information and runs the
# tests under the emulator several times faster than Debug.
build=${ARM64_BUILD_DIR:-build-arm64}
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE="${ARM64_BUILD_TYPE:-Release}" >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -E WindowsBuildMatchesNative
