#!/usr/bin/env bash
# What stands at a library's name decides where the library goes: a plain
# file, a symbolic link, a link to a link, a second hard link, a device
# node, a named pipe. Each kind takes a build, an --add and a --delete:
# with room, without room (a full file system for the files, a full
# device, a full temporary-file area for a pipe), and cut off by SIGINT, SIGQUIT,
# SIGTERM or SIGHUP at a random moment. After every run each name that led
# to the library holds the old library or the whole new one (a pipe's
# reader gets the whole new one or nothing), links are still the same
# links, no LIB.orvex-XXXXXX is left beside any name and the temporary
# folder is empty. Runs in a private mount namespace (tmpfs folders,
# device nodes); where the machine cannot give one (not root, no unshare,
# mounting refused) the test exits 77, reported as skipped.
#
#   library_name_kinds.sh ORVEX MKOBJ [rows | signals]
#
# rows: the table alone; signals: the runs cut off alone; both without it.
set -u
orvex=$1
mkobj=$2
part=${3:-both}
# What /proc shows as the run's name once it is orvex.
orvex_comm=$(basename "$orvex" | cut -c 1-15)
skip() { echo "SKIPPED: $*"; exit 77; }
if [ "${ORVEX_PRIVATE_MOUNTS:-}" != yes ]; then
  [ "$(id -u)" -eq 0 ] || skip "needs root to mount a tmpfs in a private mount namespace"
  command -v unshare >/dev/null 2>&1 || skip "no unshare on this machine"
  why=$(unshare --mount --propagation private sh -c 'mount -t tmpfs -o size=4k tmpfs /mnt && mknod /mnt/dev c 1 3' 2>&1) ||
    skip "no private mount namespace with a tmpfs and a device node here (in a chroot, make its root a mount point): $why"
  ORVEX_PRIVATE_MOUNTS=yes exec unshare --mount --propagation private bash "$0" "$@"
fi
# Job control: a run started in the background does not ignore SIGINT.
set -m

source "$(dirname "$0")/objects.sh"
work=$(mktemp -d)
# Only the script itself cleans up: bash runs this trap in a child that a
# signal ends too, where even $BASHPID may still read as the script's.
trap 'read -r self _ < /proc/self/stat; [ "$self" = $$ ] && { umount "$work/lib" "$work/tmp" 2>/dev/null; rm -rf "$work"; }' EXIT
cd "$work" || exit 2
failed=0
complain() { echo "FAIL: $*"; failed=1; }
banner='Orvex object module library builder'
# Printed, so that a failed run can be repeated with the same moments.
seed=${ORVEX_SEED:-$$}
RANDOM=$seed

# 128 modules of 2 pages (70400 bytes); the new module's 21 pages make the
# library grow by more than a tmpfs page.
make_modules 128 1
make_object new.in NEW 11 20
"$orvex" old.ref "${objects[@]}" 2>/dev/null &&
  "$orvex" added.ref "${objects[@]}" new.in 2>/dev/null &&
  "$orvex" deleted.ref "${objects[@]:1}" 2>/dev/null &&
  "$orvex" alone.ref new.in 2>/dev/null || { echo "cannot build the references"; exit 2; }
mkdir lib tmp at via
export TMPDIR=$work/tmp

# Every row starts with a fresh tmpfs at lib/ (and at/ and via/ emptied).
# KIND [full] puts it there and sets: name (what orvex is given), holders
# (the regular files that the name leads to), links ("link|target" each).
# full: the file system is filled up after the old library is in place; a
# device is a full device instead of a null one.
prepare() {
  local kind=$1 full=${2:-}
  umount lib 2>/dev/null
  rm -rf at/* via/* got
  mount -t tmpfs -o size=512k tmpfs lib || { echo "cannot mount a tmpfs at lib"; exit 2; }
  holders=() links=()
  case $kind in
    plain) cp old.ref lib/t.lib; name=lib/t.lib; holders=(lib/t.lib) ;;
    link) cp old.ref lib/t.lib; ln -s ../lib/t.lib at/l1; name=at/l1; holders=(lib/t.lib)
      links=("at/l1|../lib/t.lib") ;;
    link2) cp old.ref lib/t.lib; ln -s ../lib/t.lib via/l1; ln -s ../via/l1 at/l2; name=at/l2
      holders=(lib/t.lib); links=("at/l2|../via/l1" "via/l1|../lib/t.lib") ;;
    hard) cp old.ref lib/t.lib; ln lib/t.lib lib/h2; name=lib/h2; holders=(lib/t.lib lib/h2) ;;
    device) if [ -n "$full" ]; then mknod lib/dev c 1 7; else mknod lib/dev c 1 3; fi; name=lib/dev ;;
    pipe) mkfifo lib/fifo; name=lib/fifo ;;
  esac
  if [ -n "$full" ] && [ "$kind" != device ] && [ "$kind" != pipe ]; then
    dd if=/dev/zero of=lib/filler bs=4k 2>/dev/null
  fi
}

# The pipe's other end, started before the run: a reader into got, and for
# --delete first a writer of the old library, which the run reads back.
start_pipe_end() {
  if [ "$mode" = delete ]; then
    { cat old.ref > lib/fifo; cat lib/fifo > got; } 2>/dev/null &
  else
    cat lib/fifo > got &
  fi
  pipe_end=$!
}

# A run that never opened the pipe leaves its other end waiting in open:
# an open of both ends lets it go on (and find the pipe empty), a bounded
# number of times.
stop_pipe_end() {
  local turn descriptor
  for ((turn = 0; turn < 100; turn++)); do
    kill -0 "$pipe_end" 2>/dev/null || break
    exec {descriptor}<>lib/fifo
    exec {descriptor}<&-
    sleep 0.01
  done
  kill -- "-$pipe_end" 2>/dev/null
  wait "$pipe_end" 2>/dev/null
  touch got
}

# Starts orvex in MODE on $name in the background; sets pid.
start_run() {
  case $mode in
    build) "$orvex" "$name" "${objects[@]}" new.in 2> stderr.txt & ;;
    add) "$orvex" --add "$name" new.in 2> stderr.txt & ;;
    delete) "$orvex" --delete "$name" M000 2> stderr.txt & ;;
  esac
  pid=$!
}

# Waits until the background run is orvex itself, not the shell that is
# about to become it (or has ended), a bounded number of looks.
wait_for_orvex() {
  local look comm
  for ((look = 0; look < 2000; look++)); do
    read -r comm 2>/dev/null < "/proc/$pid/comm" || return
    [ "$comm" = "$orvex_comm" ] && return
  done
}

# What the run left: each holder and what a pipe's reader got is the old
# (old.ref), the new ($new) or, for got, nothing; the links as they were,
# nothing beside any name, nothing in the temporary folder. ALLOWED is a
# list of what may be found: old, new, none.
check_left() {
  local what=$1 allowed=$2 file link target found folder left
  for file in "${holders[@]}" ${got:+got}; do
    found=damaged
    if cmp -s "$file" "$new"; then found=new
    elif cmp -s "$file" old.ref; then found=old
    elif [ ! -s "$file" ]; then found=none
    fi
    [[ " $allowed " == *" $found "* ]] || complain "$what: $file holds $found, expected one of: $allowed"
  done
  [ "${#holders[@]}" -lt 2 ] || [ "${holders[0]}" -ef "${holders[1]}" ] || complain "$what: the hard links part"
  for link in "${links[@]}"; do
    target=${link#*|}
    link=${link%%|*}
    [ -L "$link" ] && [ "$(readlink "$link")" = "$target" ] ||
      complain "$what: $link is no longer a link to $target"
  done
  for folder in lib at via .; do
    left=$(compgen -G "$folder/*.orvex-*") && complain "$what: left $left"
  done
  left=$(ls -A tmp) && [ -n "$left" ] && complain "$what: left in the temporary folder: $left"
}

# The new library of a mode at a kind: --add on a name that holds no
# library builds from the object files alone.
new_library() {
  case $mode in
    build) new=added.ref ;;
    add) if [ "$kind" = pipe ] || [ "$kind" = device ]; then new=alone.ref; else new=added.ref; fi ;;
    delete) new=deleted.ref ;;
  esac
}

# kind | mode | room or full | exit status | what the names hold (or a
# pipe's reader gets) | message after the banner (NAME: the library name).
cases=()
for kind in plain link link2 hard; do
  for mode in build add delete; do
    cases+=("$kind|$mode|room|0|new|")
    # A second hard link is rewritten in place: a smaller library needs no
    # room that the old one did not have.
    if [ "$kind/$mode" = hard/delete ]; then
      cases+=("$kind|$mode|full|0|new|")
    else
      cases+=("$kind|$mode|full|1|old|can't write NAME")
    fi
  done
done
cases+=(
  "device|build|room|0||"
  "device|add|room|0||"
  "device|delete|room|1||NAME is not a readable library (orvex --check tells why)."
  "device|build|full|1||can't write NAME"
  "device|add|full|1||can't write NAME"
  "device|delete|full|1||NAME is not a readable library (orvex --check tells why)."
  "pipe|build|room|0|new|"
  "pipe|add|room|0|new|"
  "pipe|delete|room|0|new|"
  "pipe|build|full|1|none|can't write temporary file."
  "pipe|add|full|1|none|can't write temporary file."
  "pipe|delete|full|1|none|can't open NAME: No space left on device"
)
if [ "$part" != signals ]; then
for case in "${cases[@]}"; do
  IFS='|' read -r kind mode room want_status want_bytes message <<<"$case"
  what="$kind, $mode, $room"
  full=
  [ "$room" = full ] && full=yes
  prepare "$kind" "$full"
  new_library
  got=
  if [ "$kind" = pipe ]; then
    got=got
    # A pipe's library passes through the temporary folder first.
    [ -n "$full" ] && { mount -t tmpfs -o size=4k tmpfs tmp || { echo "cannot mount a tmpfs at tmp"; exit 2; }; }
    start_pipe_end
  fi
  start_run
  wait "$pid" 2>/dev/null
  status=$?
  [ "$kind" = pipe ] && stop_pipe_end
  [ "$status" -eq "$want_status" ] || complain "$what: exit status $status, expected $want_status"
  expected=
  [ "$mode" = build ] && expected=$banner
  [ -n "$message" ] && expected+=${expected:+$'\n'}${message//NAME/$name}
  [ "$(cat stderr.txt)" = "$expected" ] || complain "$what: standard error was: $(cat stderr.txt)"
  check_left "$what" "$want_bytes"
  [ -n "$full" ] && [ "$kind" = pipe ] && umount tmp
done
fi

if [ "$part" != rows ]; then
# Cut off at a random moment: 5 runs of each kind and mode, the four
# signals in turn. The run ends as the signal ends it, or completes as it would.
signals=(INT TERM HUP QUIT)
signal_statuses=(130 143 129 131)
declare -A ended=() completed=()
run=0
for kind in plain link link2 hard device pipe; do
  for mode in build add delete; do
    for ((turn = 0; turn < 5; turn++, run++)); do
      signal=${signals[run % 4]}
      what="$kind, $mode, SIG$signal, run $run (seed $seed)"
      prepare "$kind"
      new_library
      got=
      [ "$kind" = pipe ] && { got=got; start_pipe_end; }
      start_run
      wait_for_orvex
      # About 0 to 6 ms: a run takes a few.
      for ((spin = RANDOM % 2000; spin > 0; spin--)); do :; done
      kill "-$signal" "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      status=$?
      [ "$kind" = pipe ] && stop_pipe_end
      # A device takes the library or refuses it as above; nothing else
      # is left to look at there.
      done_status=0
      [ "$kind/$mode" = device/delete ] && done_status=1
      if [ "$status" -eq "$done_status" ]; then
        completed[$kind]=$((${completed[$kind]:-0} + 1))
        if [ "$kind" = device ]; then check_left "$what" ""; else check_left "$what" new; fi
      elif [ "$status" -eq "${signal_statuses[run % 4]}" ]; then
        ended[$kind]=$((${ended[$kind]:-0} + 1))
        case $kind in
          device) check_left "$what" "" ;;
          pipe) check_left "$what" "none new" ;;
          *) check_left "$what" "old new" ;;
        esac
      else
        complain "$what: exit status $status: $(cat stderr.txt)"
      fi
    done
  done
done

# A pipe whose reader takes one byte and then pauses: the signal comes
# while the library is being sent, the pipe full. The reader gets the
# whole library or nothing, never the part that fitted the pipe.
for ((run = 0; run < 3; run++)); do
  signal=${signals[run]}
  what="pipe, build, a slow reader, SIG$signal"
  kind=pipe mode=build
  prepare pipe
  new_library
  got=got
  { head -c 1 > got; sleep 0.5; cat >> got; } < lib/fifo &
  pipe_end=$!
  start_run
  for ((look = 0; look < 100; look++)); do
    [ -s got ] && break
    sleep 0.01
  done
  sleep 0.1
  kill "-$signal" "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  status=$?
  stop_pipe_end
  [ "$status" -eq 0 ] || [ "$status" -eq "${signal_statuses[run]}" ] || complain "$what: exit status $status"
  check_left "$what" "none new"
done
umount lib
for kind in plain link link2 hard device pipe; do
  echo "$kind: ${ended[$kind]:-0} runs ended by the signal, ${completed[$kind]:-0} completed first"
done
fi
exit $failed
