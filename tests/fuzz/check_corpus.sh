#!/usr/bin/env bash
# The committed seed corpora are exactly what make_corpus.sh makes now: no
# seed missing, none left over from older samples or fixtures.
#
#   check_corpus.sh MKOBJ
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/make_corpus.sh" "$1" "$work" || { echo "FAIL: make_corpus.sh failed"; exit 1; }
if ! diff -r "$work" "$here/corpus" > "$work.diff" 2>&1; then
  sed "s|$work|(made now)|; s|$here/corpus|(committed)|" "$work.diff"
  rm -f "$work.diff"
  echo "FAIL: tests/fuzz/corpus/ is not what make_corpus.sh makes; run bash tests/fuzz/make_corpus.sh"
  exit 1
fi
rm -f "$work.diff"
