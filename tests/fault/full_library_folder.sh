#!/usr/bin/env bash
# Rebuilding a library in a folder on a nearly full file system: a small
# tmpfs, mounted in a private mount namespace. When the new library does
# not fit beside the old one (whether or not it would fit in its place), the run says "can't write", exits 1 and
# leaves the old library byte for byte and nothing beside it, also for a
# library name so long that the new file needs a shorter one. When no new
# file can be made there at all (no inode left), the library is written
# whole into a temporary file and then over the old one's bytes, and the
# run succeeds. A temporary-file area on the same file system takes
# nothing from the library's room. Where this machine cannot give such a
# namespace (not root, no unshare, mounting refused), the test exits 77,
# which CTest reports as skipped, never as passed.
#
#   full_library_folder.sh ORVEX MKOBJ
set -u
orvex=$1
mkobj=$2
skip() { echo "SKIPPED: $*"; exit 77; }
if [ "${ORVEX_PRIVATE_MOUNTS:-}" != yes ]; then
  [ "$(id -u)" -eq 0 ] || skip "needs root to mount a tmpfs in a private mount namespace"
  command -v unshare >/dev/null 2>&1 || skip "no unshare on this machine"
  why=$(unshare --mount --propagation private sh -c 'mount -t tmpfs -o size=4k tmpfs /mnt' 2>&1) ||
    skip "no private mount namespace with a tmpfs here (in a chroot, make its root a mount point): $why"
  ORVEX_PRIVATE_MOUNTS=yes exec unshare --mount --propagation private bash "$0" "$@"
fi

source "$(dirname "$0")/objects.sh"
work=$(mktemp -d)
trap 'umount "$work/full" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 2
failed=0
complain() { echo "FAIL: $*"; failed=1; }
banner='Orvex object module library builder'

# Libraries of 1 + 1 + 1 + 100 pages (25.75 KiB) and of 1 + 1 + 1 + 200
# pages (50.75 KiB): the new one fits into 48 KiB not even alone, into
# 64 KiB alone but not beside the old one.
make_object c.obj GAMMA CC 99
make_object d.obj DELTA DD 99
"$orvex" old.ref c.obj 2>/dev/null && "$orvex" new.ref c.obj d.obj 2>/dev/null || { echo "cannot build the references"; exit 2; }
mkdir full

# A name of 250 bytes: with ".orvex-XXXXXX" after it, longer than a name
# may be, so the new file beside it needs a shorter name.
long_name=$(printf 'l%.0s' {1..246}).lib

# tmpfs options | library name | expected exit status | what it must hold after the run | expected message
cases=(
  "size=48k|lib.lib|1|old.ref|can't write full/lib.lib"
  "size=64k|lib.lib|1|old.ref|can't write full/lib.lib"
  "size=64k,nr_inodes=2|lib.lib|0|new.ref|"
  "size=48k|$long_name|1|old.ref|can't write full/$long_name"
  "size=64k|$long_name|1|old.ref|can't write full/$long_name"
  "size=256k|$long_name|0|new.ref|"
)
for case in "${cases[@]}"; do
  IFS='|' read -r options name want_status want_bytes message <<<"$case"
  mount -t tmpfs -o "$options" tmpfs full || { echo "cannot mount a tmpfs with $options"; exit 2; }
  cp old.ref "full/$name"
  "$orvex" "full/$name" c.obj d.obj 2> stderr.txt
  status=$?
  what="tmpfs $options, a name of ${#name} bytes"
  [ "$status" -eq "$want_status" ] || complain "$what: exit status $status, expected $want_status"
  expected_stderr=$banner
  [ -n "$message" ] && expected_stderr+=$'\n'$message
  [ "$(cat stderr.txt)" = "$expected_stderr" ] || complain "$what: standard error was: $(cat stderr.txt)"
  cmp -s "full/$name" "$want_bytes" || complain "$what: the library is not $want_bytes"
  [ "$(ls -A full)" = "$name" ] || complain "$what: the folder holds $(ls -A full | tr '\n' ' ')"
  umount full
done

# The temporary files on the library's own file system: the parts of the
# new library (15 tmpfs pages) and the library itself (13) do not fit
# into 96 KiB together, though the library alone would. The build needs
# room for both, whichever way it writes: "can't write", nothing left.
mount -t tmpfs -o size=96k tmpfs full || { echo "cannot mount a tmpfs of 96k"; exit 2; }
mkdir full/tmp
TMPDIR=$PWD/full/tmp "$orvex" full/new.lib c.obj d.obj 2> stderr.txt
status=$?
what="the temporary-file area beside the library"
[ "$status" -eq 0 ] || complain "$what: exit status $status, expected 0"
[ "$(cat stderr.txt)" = "$banner" ] || complain "$what: standard error was: $(cat stderr.txt)"
cmp -s full/new.lib new.ref || complain "$what: the library is not new.ref"
[ "$(ls -A full | tr '\n' ' ')" = "new.lib tmp " ] || complain "$what: the folder holds $(ls -A full | tr '\n' ' ')"
[ -z "$(ls -A full/tmp)" ] || complain "$what: temporary files left: $(ls -A full/tmp | tr '\n' ' ')"
umount full
[ "$failed" -eq 0 ] && echo "every case: old library kept, or written in place when no file can be made beside it; the library needs no room in the temporary-file area"
exit $failed
