#!/usr/bin/env bash
# orvex with a full temporary-file area: orvex puts its temporary files in
# TMPDIR, so it runs in a private mount namespace with a tiny tmpfs there.
# An area that holds no file stops a build; a full one stops only what
# must pass through it (a library for a pipe, a library read from a pipe),
# which then says so, exits 1 and writes nothing. Where this machine cannot give such a namespace (not root, no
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
why=$(unshare --mount --propagation private sh -c 'mount -t tmpfs -o size=4k tmpfs /tmp' 2>&1) ||
  skip "no private mount namespace with a tmpfs over /tmp here (in a chroot, make its root a mount point): $why"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
mkdir area
cp "$orvex" ./orvex
cp "$samples/uart.obj" "$samples/blink.obj" .
banner='Orvex object module library builder'
failed=0
complain() { echo "FAIL: $*"; failed=1; }

# An area that cannot hold a file stops every build, as the run makes its
# temporary file before it writes anything.
for library in older.lib new.lib; do
  rm -f older.lib new.lib
  printf 'an older library' > older.lib
  TMPDIR="$work/area" unshare --mount --propagation private sh -c \
    'mount -t tmpfs -o nr_inodes=1 tmpfs "$TMPDIR" && exec ./orvex "$1" uart.obj blink.obj' \
    sh "$library" 2> stderr.txt
  status=$?
  what="tmpfs nr_inodes=1, library $library"
  [ "$status" -eq 1 ] || complain "$what: exit status $status, expected 1"
  printf '%s\n%s\n' "$banner" "can't create temporaly file." | cmp -s - stderr.txt ||
    complain "$what: standard error was: $(cat stderr.txt)"
  [ "$(cat older.lib)" = 'an older library' ] || complain "$what: older.lib changed"
  [ ! -e new.lib ] || complain "$what: new.lib was created"
done

# A full area (4 KiB, or 256 KiB for 1100 pages of bodies) is no reason to
# refuse a library that is written beside its name: it needs no room
# there. The library is the one that a build with room makes.
make_object big.obj BIG BB 1100
./orvex small.ref uart.obj blink.obj 2>/dev/null && ./orvex big.ref big.obj 2>/dev/null ||
  { echo "cannot build the references"; exit 2; }
for case in "size=4k|uart.obj blink.obj|small.ref" "size=256k|big.obj|big.ref"; do
  IFS='|' read -r options objects reference <<<"$case"
  for library in older.lib new.lib; do
    rm -f older.lib new.lib
    printf '\340an older library' > older.lib
    # shellcheck disable=SC2086  # the object files' names
    TMPDIR="$work/area" unshare --mount --propagation private sh -c \
      'mount -t tmpfs -o "$1" tmpfs "$TMPDIR" && shift && exec ./orvex "$@"' sh "$options" "$library" $objects \
      2> stderr.txt
    status=$?
    what="tmpfs $options, objects $objects, library $library"
    [ "$status" -eq 0 ] || complain "$what: exit status $status, expected 0"
    printf '%s\n' "$banner" | cmp -s - stderr.txt || complain "$what: standard error was: $(cat stderr.txt)"
    cmp -s "$library" "$reference" || complain "$what: $library is not $reference"
  done
done

# A library that goes to a pipe is written whole into the area first: when
# the area is full, the reader gets nothing at all.
rm -f out.fifo got.bin
mkfifo out.fifo
cat out.fifo > got.bin &
reader=$!
TMPDIR="$work/area" unshare --mount --propagation private sh -c \
  'mount -t tmpfs -o size=256k tmpfs "$TMPDIR" && exec ./orvex out.fifo big.obj' sh 2> stderr.txt
status=$?
# The reader ends when the pipe is opened and closed; nothing opened it if
# the run never got that far, so open it here.
exec 3> out.fifo; exec 3>&-
wait "$reader"
what="a named pipe as the library, tmpfs size=256k"
[ "$status" -eq 1 ] || complain "$what: exit status $status, expected 1"
printf '%s\n%s\n' "$banner" "can't write temporary file." | cmp -s - stderr.txt ||
  complain "$what: standard error was: $(cat stderr.txt)"
[ ! -s got.bin ] || complain "$what: the reader got $(wc -c < got.bin) bytes"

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
  printf '%s\n' "can't open -: No space left on device" | cmp -s - stderr.txt || complain "$what: standard error was: $(cat stderr.txt)"
done

# --add reads the kept modules straight from the old library: one object
# added to a library of about 7 MiB (30 modules of 1000 pages) needs an
# area that can make a file, not one that holds any module. The library is
# the plain build of its modules in its order, and the area is left empty.
kept=()
for ((m = 0; m < 30; m++)); do
  make_object "$(printf 'k%02d.obj' "$m")" "$(printf 'KEPT%02d' "$m")" 77 999
  kept+=("$(printf 'k%02d.obj' "$m")")
done
./orvex large.lib "${kept[@]}" 2>/dev/null && ./orvex large_added.ref "${kept[@]}" uart.obj 2>/dev/null ||
  { echo "cannot build the large libraries"; exit 2; }
TMPDIR="$work/area" unshare --mount --propagation private sh -c \
  'mount -t tmpfs -o size=64k tmpfs "$TMPDIR" || exit 2
   ./orvex --add large.lib uart.obj; status=$?; ls -A "$TMPDIR" > left.txt; exit $status' sh 2> stderr.txt
status=$?
what="--add to a library of 7 MiB, tmpfs size=64k"
[ "$status" -eq 0 ] || complain "$what: exit status $status, expected 0"
[ ! -s stderr.txt ] || complain "$what: standard error was: $(cat stderr.txt)"
cmp -s large.lib large_added.ref || complain "$what: the library is not the plain build of its modules"
[ ! -s left.txt ] || complain "$what: left in the area: $(tr '\n' ' ' < left.txt)"

[ "$failed" -eq 0 ] && echo "every case: no file at all, the whole library, or a message and nothing written"
exit $failed
