#!/usr/bin/env bash
# orvex with a full temporary-file area (a build, and a library read from a
# pipe): orvex puts its temporary files in
# TMPDIR, so it runs in a private mount namespace with a tiny tmpfs there.
# It must say so, exit 1 and leave no library file (an older one as it
# was). Where this machine cannot give such a namespace (not root, no
# unshare, mounting refused), the test exits 77, which CTest reports as
# skipped, never as passed.
#
#   full_temporary_area.sh ORVEX SAMPLES_DIR MKOBJ
set -u
orvex=$1
samples=$2
mkobj=$3
source "$(dirname "$0")/objects.sh"
skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root to mount a tmpfs in a private mount namespace"
command -v unshare >/dev/null 2>&1 || skip "no unshare on this machine"
unshare --mount --propagation private sh -c 'mount -t tmpfs -o size=4k tmpfs /tmp' 2>/dev/null ||
  skip "unshare --mount with a tmpfs over /tmp is not permitted here"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
mkdir area
cp "$orvex" ./orvex
cp "$samples/uart.obj" "$samples/blink.obj" .
banner='Orvex object module library builder'
failed=0
complain() { echo "FAIL: $*"; failed=1; }

# tmpfs options, the message expected after the banner.
cases=(
  "nr_inodes=1|can't create temporaly file."
  "size=4k|can't write temporary file."
)
for case in "${cases[@]}"; do
  options=${case%%|*}
  message=${case#*|}
  for library in older.lib new.lib; do
    rm -f older.lib new.lib
    printf 'an older library' > older.lib
    TMPDIR="$work/area" unshare --mount --propagation private sh -c \
      'mount -t tmpfs -o "$1" tmpfs "$TMPDIR" && exec ./orvex "$2" uart.obj blink.obj' \
      sh "$options" "$library" 2> stderr.txt
    status=$?
    what="tmpfs $options, library $library"
    [ "$status" -eq 1 ] || complain "$what: exit status $status, expected 1"
    printf '%s\n%s\n' "$banner" "$message" | cmp -s - stderr.txt ||
      complain "$what: standard error was: $(cat stderr.txt)"
    [ "$(cat older.lib)" = 'an older library' ] || complain "$what: older.lib changed"
    [ ! -e new.lib ] || complain "$what: new.lib was created"
  done
done

# Parts larger than a few pages (about 1100 pages of bodies) in an area of
# 256 KiB, which the library's own folder does not share: the same message,
# for a damaged library at the name (its header's type byte and text) and
# for none.
make_object big.obj BIG BB 1100
for library in older.lib new.lib; do
  rm -f older.lib new.lib
  printf '\340an older library' > older.lib
  TMPDIR="$work/area" unshare --mount --propagation private sh -c \
    'mount -t tmpfs -o size=256k tmpfs "$TMPDIR" && exec ./orvex "$1" big.obj' sh "$library" 2> stderr.txt
  status=$?
  what="tmpfs size=256k, 1100 pages of bodies, library $library"
  [ "$status" -eq 1 ] || complain "$what: exit status $status, expected 1"
  printf '%s\n%s\n' "$banner" "can't write temporary file." | cmp -s - stderr.txt ||
    complain "$what: standard error was: $(cat stderr.txt)"
  [ "$(cat older.lib)" = $'\340an older library' ] || complain "$what: older.lib changed"
  [ ! -e new.lib ] || complain "$what: new.lib was created"
done

# A library read from a pipe is copied into a temporary file first: when
# the area cannot take the copy, the library cannot be opened, and no part
# of it is read as if it were the whole.
for mode in "--check -" "--list -" "--print - UART"; do
  # shellcheck disable=SC2086  # the mode's words
  head -c 20000 /dev/zero | TMPDIR="$work/area" unshare --mount --propagation private sh -c \
    'mount -t tmpfs -o size=4k tmpfs "$TMPDIR" && exec ./orvex "$@"' sh $mode > stdout.txt 2> stderr.txt
  status=$?
  what="orvex $mode from a pipe, tmpfs size=4k"
  [ "$status" -eq 1 ] || complain "$what: exit status $status, expected 1"
  [ ! -s stdout.txt ] || complain "$what: standard output was: $(head -c 200 stdout.txt)"
  printf '%s\n' "can't open -." | cmp -s - stderr.txt || complain "$what: standard error was: $(cat stderr.txt)"
done

[ "$failed" -eq 0 ] && echo "every case: message, exit status 1, no library file"
exit $failed
