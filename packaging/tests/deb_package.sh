#!/usr/bin/env bash
# cpack -G DEB builds the package with its name, version and maintainer;
# lintian finds no error, no warning and (in a hardened build) no hardening
# tag in it; its pages and changelog are
# compressed with gzip -9n, its copyright file holds the licence; unpacked
# into a scratch root, both tools run from there on the samples.
#
#   deb_package.sh BUILD_DIR PROJECT_SOURCE_DIR HARDENED
# HARDENED is yes for a build with Debian's hardening flags, whose package
# must also show none of lintian's hardening tags.
set -u
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
hardened=${3:-yes}
version=$(sed -n 's/^project(.* VERSION \([0-9][0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || { echo "no VERSION in the project() line"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
complain() { echo "FAIL: $*"; failed=1; }

if ! (cd "$build_dir" && cpack -G DEB -B "$work/out") > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"; echo "FAIL: cpack -G DEB"; exit 1
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one .deb, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}

expect_field() {
  local got
  got=$(dpkg-deb -f "$deb" "$1")
  [ "$got" = "$2" ] || complain "field $1 is '$got', expected '$2'"
}
expect_field Package orvex-tools
expect_field Version "$version"
expect_field Maintainer "orvex-tools developers <orvex-tools@example.org>"
expect_field Section devel
expect_field Architecture "$(dpkg --print-architecture)"
description=$(dpkg-deb -f "$deb" Description)
[ "$(echo "$description" | head -n 1)" = "object module library builder and object file inspector" ] ||
  complain "Description does not start with the summary: $description"
echo "$description" | grep -q 'orvex builds a library file' ||
  complain "Description has no long text: $description"

echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"

# Debian's own checker: any error or warning fails, and so does any of its
# hardening tags, informational ones (hardening-no-bindnow) included.
if command -v lintian >/dev/null 2>&1; then
  lintian --display-info --fail-on error,warning "$deb" > "$work/lintian.out" 2> "$work/lintian.err"
  status=$?
  [ -s "$work/lintian.out" ] && cat "$work/lintian.out"
  [ $status -eq 0 ] || complain "lintian: exit status $status: $(grep -v 'root privileges' "$work/lintian.err")"
  if [ "$hardened" = yes ] && grep -q ' hardening-' "$work/lintian.out"; then
    complain "lintian finds the tools without hardening flags"
  fi
else
  complain "lintian is not installed (scripts/ensure-deps.sh test installs it)"
fi

root="$work/root"
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x"; exit 1; }
doc=usr/share/doc/orvex-tools
for file in usr/bin/orvex usr/bin/sivrak usr/share/man/man1/orvex.1.gz \
            usr/share/man/man1/sivrak.1.gz usr/share/man/man5/orvex-formats.5.gz \
            $doc/README.md $doc/copyright $doc/changelog.gz; do
  [ -e "$root/$file" ] || complain "$file is not in the package"
done
# gzip -9n: no flags such as a file name (byte 3), time stamp 0 (4 to 7),
# best compression (8).
for file in usr/share/man/man1/orvex.1.gz usr/share/man/man1/sivrak.1.gz \
            usr/share/man/man5/orvex-formats.5.gz $doc/changelog.gz; do
  [ -f "$root/$file" ] || continue
  header=$(od -An -tx1 -N 9 "$root/$file" | tr -d ' ')
  [ "$header" = 1f8b08000000000002 ] ||
    complain "$file: gzip header $header, not that of gzip -9n"
done
sed -n '/^MIT License$/,$p' "$root/$doc/copyright" 2>/dev/null | cmp -s - "$source_dir/LICENSE" ||
  complain "$doc/copyright does not hold the licence of LICENSE"
zcat "$root/$doc/changelog.gz" 2>/dev/null | head -n 1 | grep -q "^orvex-tools ($version) " ||
  complain "$doc/changelog.gz does not start with version $version"
# The release in CHANGELOG.md and the package's latest entry agree: the
# project's version, released on the same day.
release_date=$(sed -n "s/^## $(echo "$version" | sed 's/\./\\./g') (\([0-9-]*\))$/\1/p" "$source_dir/CHANGELOG.md")
[ -n "$release_date" ] || complain "CHANGELOG.md has no heading '## $version (YYYY-MM-DD)'"
entry_date=$(zcat "$root/$doc/changelog.gz" 2>/dev/null | sed -n 's/^ -- .*  //p' | head -n 1)
[ "$(date -u -d "$entry_date" +%F 2>/dev/null)" = "$release_date" ] ||
  complain "the package's latest changelog entry is of '$entry_date', CHANGELOG.md releases $version on '$release_date'"
[ -e "$root/usr/bin/mkobj" ] && complain "usr/bin/mkobj is in the package, but must not be"

"$root/usr/bin/sivrak" "$source_dir/samples/blink.obj" > "$work/sivrak.out" 2> /dev/null
status=$?
[ $status -eq 0 ] || complain "packaged sivrak on blink.obj: exit status $status"
[ "$(head -n 1 "$work/sivrak.out")" = "Sivrak" ] || complain "packaged sivrak: output does not start with Sivrak"

(cd "$work" && "$root/usr/bin/orvex" samples.lib "$source_dir"/samples/*.obj) 2> "$work/orvex.err"
status=$?
[ $status -eq 0 ] || complain "packaged orvex on the samples: exit status $status: $(cat "$work/orvex.err")"
size=$(stat -c %s "$work/samples.lib" 2>/dev/null || echo 0)
[ "$size" -gt 0 ] && [ $((size % 256)) -eq 0 ] || complain "packaged orvex: library of $size bytes, not whole pages"
# A library starts with its header record: type 0xE0, length 0x2B.
header=$(od -An -tx1 -N 2 "$work/samples.lib" 2>/dev/null | tr -d ' ')
[ "$header" = "e02b" ] || complain "packaged orvex: library starts with '$header', not e0 2b"
exit $failed
