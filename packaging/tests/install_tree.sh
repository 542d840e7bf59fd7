#!/usr/bin/env bash
# cmake --install into an empty prefix puts both tools, the three man pages
# (compressed) and the documents in place, leaves the test helper out, and
# every installed page renders with man -l (groff where man is missing).
#
#   install_tree.sh BUILD_DIR
set -u
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failed=0
complain() { echo "FAIL: $*"; failed=1; }

if ! cmake --install "$build_dir" --prefix "$prefix" > "$prefix.log" 2>&1; then
  cat "$prefix.log"; rm -f "$prefix.log"; echo "FAIL: cmake --install"; exit 1
fi
rm -f "$prefix.log"

for tool in orvex sivrak; do
  [ -x "$prefix/bin/$tool" ] || complain "bin/$tool is not installed"
done
[ -e "$prefix/bin/mkobj" ] && complain "bin/mkobj is installed, but must not be"

for file in README.md copyright changelog.gz; do
  [ -f "$prefix/share/doc/orvex-tools/$file" ] || complain "share/doc/orvex-tools/$file is not installed"
done

for page in share/man/man1/orvex.1.gz share/man/man1/sivrak.1.gz share/man/man5/orvex-formats.5.gz; do
  file="$prefix/$page"
  [ -f "$file" ] || { complain "$page is not installed"; continue; }
  base=$(basename "$page" .gz)
  title="$(echo "${base%.*}" | tr '[:lower:]' '[:upper:]')(${base##*.})"
  if command -v man >/dev/null 2>&1; then
    MANWIDTH=80 man -l "$file" > "$prefix/.out" 2> "$prefix/.err"
  else
    zcat "$file" | groff -man -Tutf8 > "$prefix/.out" 2> "$prefix/.err"
  fi
  status=$?
  [ $status -eq 0 ] || complain "$page: rendering ended with status $status"
  [ -s "$prefix/.err" ] && complain "$page: rendering says: $(cat "$prefix/.err")"
  # Strip overstrike bold and underline before looking for the text.
  sed 's/.\x08//g' "$prefix/.out" > "$prefix/.plain"
  grep -q "^$title" "$prefix/.plain" || complain "$page: no $title header in the rendered page"
  grep -q '^NAME' "$prefix/.plain" || complain "$page: no NAME section in the rendered page"
  grep -q '^SEE ALSO' "$prefix/.plain" || complain "$page: no SEE ALSO section in the rendered page"
done
exit $failed
