#!/usr/bin/env bash
# Every man page renders without a warning, and the page that the build
# makes carries the date written in its source (a fixed date, never the
# build clock) and the project's version. Its source lines and the lines of
# its text (as man shows it on a terminal of 80 columns, and as the
# Windows zip holds it) fit in 80 columns.
#
#   man_pages.sh SOURCE_MAN_DIR BUILT_MAN_DIR PROJECT_SOURCE_DIR
set -u
source_dir=$1
built_dir=$2
version=$(sed -n 's/^project(.* VERSION \([0-9][0-9.]*\).*/\1/p' "$3/CMakeLists.txt")
[ -n "$version" ] || { echo "no VERSION in the project() line"; exit 2; }

failed=0
complain() { echo "FAIL: $*"; failed=1; }
# Field N of a page's .TH line, quotes honoured.
th_field() { sed -n 's/^\.TH //p' "$1" | head -n 1 | xargs -n 1 printf '%s\n' | sed -n "$2p"; }

for page in orvex.1 sivrak.1 orvex-formats.5; do
  [ -f "$source_dir/$page" ] || { complain "$page: no source"; continue; }
  [ -f "$built_dir/$page" ] || { complain "$page: not built"; continue; }
  built="$built_dir/$page"

  date=$(th_field "$source_dir/$page" 3)
  if ! [[ "$date" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]]; then
    complain "$page: the .TH date in the source is '$date', not a fixed YYYY-MM-DD"
  fi
  built_date=$(th_field "$built" 3)
  [ "$built_date" = "$date" ] || complain "$page: built with date '$built_date', source says '$date'"
  footer=$(th_field "$built" 4)
  [ "$footer" = "orvex $version" ] || complain "$page: .TH shows '$footer', expected 'orvex $version'"
  grep -n '@[A-Za-z_]*@' "$built" && complain "$page: placeholder left in the built page"

  wide=$(awk 'length > 80 { print FNR ": " length }' "$source_dir/$page" | head -5 | tr '\n' ' ')
  [ -z "$wide" ] || complain "$page: source lines of more than 80 columns (line: length): $wide"
  wide=$(groff -man -Tascii -P-cbou "$built" 2>/dev/null | expand | awk 'length > 80 { print FNR ": " length }' |
    head -5 | tr '\n' ' ')
  [ -z "$wide" ] || complain "$page: text lines of more than 80 columns (line: length): $wide"
  warnings=$(groff -man -ww -z "$built" 2>&1) || complain "$page: groff failed"
  [ -z "$warnings" ] || complain "$page: groff warns: $warnings"
  if command -v mandoc >/dev/null 2>&1; then
    # mandoc compares the date with the clock; that says nothing about the page.
    lint=$(mandoc -T lint -W warning "$built" 2>&1 | grep -v 'date in the future')
    [ -z "$lint" ] || complain "$page: mandoc lint: $lint"
  fi
done
exit $failed
