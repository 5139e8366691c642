#!/usr/bin/env bash
# Builds the Debian package from a Release build and checks what a sysop would get from it:
# the control fields, the files it holds, the licence and changelog, lintian's verdict, a manual
# page that man reads without warnings and that names the installed paths, and an installed
# tool that writes the same bulletin as the one in the build tree. Then the same for installs
# under another prefix, given to the install step or configured, whose manual page must name
# that prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/apt.sh
source_dir=$PWD
build=$source_dir/build-package

failures=0
fail() {
  echo "package: FAIL: $*"
  failures=$((failures + 1))
}

missing=()
command -v lintian >/dev/null || missing+=(lintian)
command -v groff >/dev/null || missing+=(groff-base)
apt_install "${missing[@]}" || echo "package: ${missing[*]} could not be installed"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDIZ10OVA_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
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
# The default maintainer is no one's real address: a name for the role, a domain that cannot exist.
[ "$(field Maintainer)" = "diz10ova maintainers <maintainer@diz10ova.invalid>" ] ||
  fail "Maintainer is '$(field Maintainer)', not the default"
# The C++ runtime is linked in: the C library must be the one dependency. The viewer loads
# libansilove only when it draws a picture, so a build with pictures recommends it; a viewer
# linked with it would show in Depends.
depends=$(field Depends)
[[ "$depends" =~ ^libc6\ \(\>=\ 2\.[0-9]+\)$ ]] || fail "Depends is '$depends'"
recommends=$(field Recommends)
if grep -q "^DIZ10OVA_ANSILOVE_INCLUDE:PATH=/" "$build/CMakeCache.txt"; then
  [ "$recommends" = libansilove1 ] || fail "Recommends is '$recommends', not libansilove1"
else
  [ -z "$recommends" ] || fail "Recommends is '$recommends' in a build without pictures"
fi

dpkg-deb --contents "$deb"
actual=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $1, $6 }' | sort)
expected=$(sort <<'EOF'
-rw-r--r-- ./usr/share/doc/diz10ova/README.md
-rw-r--r-- ./usr/share/doc/diz10ova/changelog.gz
-rw-r--r-- ./usr/share/doc/diz10ova/copyright
-rw-r--r-- ./usr/share/doc/diz10ova/docs/DEVELOPING.md
-rw-r--r-- ./usr/share/doc/diz10ova/docs/bulletin.png
-rw-r--r-- ./usr/share/doc/diz10ova/examples/XFER.LOG
-rw-r--r-- ./usr/share/doc/diz10ova/examples/diz10ova.CNF
-rw-r--r-- ./usr/share/man/man1/diz10ova.1.gz
-rw-r--r-- ./usr/share/man/man1/diz10ova-view.1.gz
-rw-r--r-- ./usr/share/lintian/overrides/diz10ova
-rwxr-xr-x ./usr/bin/diz10ova
-rwxr-xr-x ./usr/bin/diz10ova-view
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
cmp -s README.md "$usr/share/doc/diz10ova/README.md" || fail "the packaged README differs"
doc=$usr/share/doc/diz10ova
# Every file the installed README links to is installed beside it, as in the source tree.
while IFS= read -r link; do
  [ -e "$doc/$link" ] || fail "the packaged README links $link, which the package does not hold"
done < <(grep -oE '\]\([^)#]+' README.md | sed 's/^](//' | grep -v ':' | sort -u)
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  "$doc/copyright" || fail "the copyright file is not in Debian's machine-readable format"
grep -q '^License: Expat$' "$doc/copyright" || fail "the copyright file names no Expat (MIT) licence"
# Every line of the licence's terms stands in the copyright file, indented, "." for a blank line.
terms=$(sed -n '/^Permission is hereby granted/,$p' LICENSE | sed 's/^$/./; s/^/ /')
grep -qF -- "$terms" "$doc/copyright" && [ -n "$terms" ] ||
  fail "the copyright file does not hold the terms of LICENSE"
gzip -t "$doc/changelog.gz" && gzip -dc "$doc/changelog.gz" | head -1 | grep -q "^diz10ova ($version) " ||
  fail "changelog.gz does not start with the entry for $version"

page=$usr/share/man/man1/diz10ova.1.gz
gzip -t "$page" && cmp -s <(gzip -dc "$page") "$build/man/diz10ova.1" ||
  fail "the packaged manual page is not the build's, gzipped"
gzip -dc "$page" | grep -q '/usr/share/doc/diz10ova/examples' ||
  fail "the packaged manual page does not name /usr/share/doc/diz10ova/examples"
if gzip -dc "$page" | grep -q '@PROJECT_VERSION@\|@DIZ10OVA_[A-Z_]*@\|/usr/local'; then
  fail "the packaged manual page holds a name not filled in or /usr/local"
fi

check_page() {
  if command -v groff >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 2>&1)
    [ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
  else
    fail "no groff to check the manual page with"
  fi
}
gzip -dc "$page" | check_page
gzip -dc "$usr/share/man/man1/diz10ova-view.1.gz" | check_page

if command -v lintian >/dev/null; then
  # Errors fail the step; warnings and notes are shown for the reader.
  lintian_out=$(lintian --tag-display-limit 0 "$deb" 2>&1) || true
  [ -z "$lintian_out" ] || echo "$lintian_out"
  if grep -q '^E: ' <<<"$lintian_out"; then fail "lintian reports errors"; fi
else
  fail "no lintian to check the package with"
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

# The installed viewer draws the installed tool's bulletin as the built one does.
for option in --ansi --html --plain; do
  cmp -s <("$usr/bin/diz10ova-view" $option "$work/installed/TOP10.BBS") \
    <("$build/diz10ova-view" $option "$work/built/TOP10.BBS") ||
    fail "the installed viewer's $option differs from the build tree's"
done
view_page=$usr/share/man/man1/diz10ova-view.1.gz
gzip -t "$view_page" && cmp -s <(gzip -dc "$view_page") man/diz10ova-view.1 ||
  fail "the packaged viewer's manual page is not man/diz10ova-view.1, gzipped"

# installed_page PREFIX HOW: the manual page installed under PREFIX names the paths there and
# no other prefix's; HOW says how it was installed, for the messages.
installed_page() {
  local page=$1/share/man/man1/diz10ova.1.gz
  if [ ! -f "$page" ]; then
    fail "no manual page installed $2"
    return
  fi
  gzip -dc "$page" | grep -qF "$1/share/doc/diz10ova/examples" ||
    fail "the manual page installed $2 does not name its examples there"
  if gzip -dc "$page" | grep -q '/usr/share/doc\|/usr/local'; then
    fail "the manual page installed $2 names another prefix"
  fi
  gzip -dc "$page" | check_page
}

# The package's build installed under another prefix: the manual page names the prefix given
# to the install step, not the configured one. The lintian override is the package's alone.
moved=$work/moved
cmake --install "$build" --prefix "$moved" >/dev/null
installed_page "$moved" "with --prefix $moved"
installed=$(cd "$moved" && find . -type f | sort)
wanted=$(awk '!/lintian/ { sub("^./usr/", "./", $2); print $2 }' <<<"$expected" | sort)
[ "$installed" = "$wanted" ] || fail "cmake --install put other files than the package's but lintian's:" \
  "$(diff <(echo "$wanted") <(echo "$installed") || true)"
# Taking it back removes every file and every folder the install made, the prefix itself too.
cmake --build "$build" --target uninstall >/dev/null
[ ! -e "$moved" ] || fail "the uninstall target left $(cd "$moved" && find . | sort)"

# An install under another prefix, with another maintainer: the manual page names that prefix's
# paths, the examples are where it says, and cpack refuses to make a .deb for /usr from it.
prefix=$work/prefix
other=$build-prefix
cmake -S . -B "$other" -DCMAKE_BUILD_TYPE=Release -DDIZ10OVA_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DDIZ10OVA_MAINTAINER="Test Role <role@test.invalid>" >/dev/null
cmake --build "$other" -j"$(nproc)" >/dev/null
# Folders that were there before the install stay after the uninstall, empty or not.
mkdir -p "$prefix/bin" "$prefix/share/man/man1"
: >"$prefix/share/man/man1/other.1"
cmake --install "$other" >/dev/null
installed_page "$prefix" "under $prefix"
[ -f "$prefix/share/doc/diz10ova/examples/XFER.LOG" ] || fail "no examples under $prefix"
cmake --build "$other" --target uninstall >/dev/null
left=$(cd "$prefix" && find . | sort | tr '\n' ' ')
[ "$left" = ". ./bin ./share ./share/man ./share/man/man1 ./share/man/man1/other.1 " ] ||
  fail "the uninstall target left $left under $prefix"
grep -qF 'set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Test Role <role@test.invalid>")' \
  "$other/CPackConfig.cmake" || fail "DIZ10OVA_MAINTAINER does not set the package's maintainer"
if (cd "$other" && cpack -G DEB >/dev/null 2>&1); then
  fail "cpack made a .deb from a build configured for $prefix"
fi

if [ "$failures" -ne 0 ]; then
  echo "package: $failures failed"
  exit 1
fi
echo "package: $(basename "$deb") checked"
