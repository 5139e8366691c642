#!/usr/bin/env bash
# Builds the Debian package from a Release build and checks what a sysop would get from it:
# the control fields, the files it holds, a manual page that man reads without warnings, and
# an installed tool that writes the same bulletin as the one in the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=$source_dir/build-package

failures=0
fail() {
  echo "package: FAIL: $*"
  failures=$((failures + 1))
}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDIZ10OVA_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/diz10ova_*.deb
(cd "$build" && cpack -G DEB >/dev/null)

version=$(sed -n 's/^project(diz10ova VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
deb=$build/diz10ova_${version}_${arch}.deb
[ -n "$version" ] || fail "no VERSION in the project() call"
if [ ! -f "$deb" ]; then
  fail "cpack wrote no $deb:" "$build"/*.deb
  echo "package: $failures failed"
  exit 1
fi

dpkg-deb --info "$deb"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = diz10ova ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', not $arch"
[ "$(field Section)" = misc ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
# The C++ runtime is linked in: the C library must be the one dependency.
[[ "$(field Depends)" =~ ^libc6\ \(\>=\ 2\.[0-9]+\)$ ]] || fail "Depends is '$(field Depends)'"

dpkg-deb --contents "$deb"
actual=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $1, $6 }' | sort)
expected=$(sort <<'EOF'
-rw-r--r-- ./usr/share/doc/diz10ova/examples/XFER.LOG
-rw-r--r-- ./usr/share/doc/diz10ova/examples/diz10ova.CNF
-rw-r--r-- ./usr/share/man/man1/diz10ova.1.gz
-rwxr-xr-x ./usr/bin/diz10ova
EOF
)
[ "$actual" = "$expected" ] || fail "the package holds other files than expected:" \
  "$(diff <(echo "$expected") <(echo "$actual") || true)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr

for example in diz10ova.CNF XFER.LOG; do
  cmp -s "examples/$example" "$usr/share/doc/diz10ova/examples/$example" ||
    fail "the packaged $example differs from examples/$example"
done
page=$usr/share/man/man1/diz10ova.1.gz
gzip -t "$page" && cmp -s <(gzip -dc "$page") man/diz10ova.1 ||
  fail "the packaged manual page is not man/diz10ova.1, gzipped"

if ! command -v groff >/dev/null; then
  { apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    --no-install-recommends groff-base >/dev/null; } || echo "package: groff could not be installed"
fi
if command -v groff >/dev/null; then
  warnings=$(gzip -dc "$page" | LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 2>&1)
  [ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
else
  fail "no groff to check the manual page with"
fi

# The installed tool and the build tree's, each on its own copy of the packaged examples.
for side in installed built; do
  mkdir "$work/$side"
  cp "$usr/share/doc/diz10ova/examples/diz10ova.CNF" "$usr/share/doc/diz10ova/examples/XFER.LOG" \
    "$work/$side/"
done
status=0
(cd "$work/installed" && "$usr/bin/diz10ova" >stdout 2>stderr) || status=$?
[ "$status" -eq 0 ] || fail "the installed tool exited with $status: $(cat "$work/installed/stdout")"
status=0
(cd "$work/built" && "$build/diz10ova" >stdout 2>stderr) || status=$?
[ "$status" -eq 0 ] || fail "the built tool exited with $status: $(cat "$work/built/stdout")"
if [ ! -s "$work/installed/TOP10.BBS" ]; then
  fail "the installed tool wrote no bulletin"
elif ! cmp "$work/installed/TOP10.BBS" "$work/built/TOP10.BBS"; then
  fail "the installed tool's bulletin differs from the build tree's"
fi
for stream in stdout stderr; do
  cmp -s "$work/installed/$stream" "$work/built/$stream" ||
    fail "the installed tool's $stream differs from the build tree's"
done

if [ "$failures" -ne 0 ]; then
  echo "package: $failures failed"
  exit 1
fi
echo "package: $(basename "$deb") checked"
