#!/usr/bin/env bash
# --add and --delete on a library of 128 modules, interrupted at varying
# moments by SIGINT, SIGTERM, SIGHUP and SIGQUIT. The kept modules are read straight
# from the old library, which stays whole until the new one replaces it.
# Whatever the moment, the temporary folder is empty, no new library
# LIB.orvex-XXXXXX is left beside the library, and the library is the old
# one or the whole new one; the run ends as the signal ends it or
# completes with exit status 0. Bounded: a fixed number of short runs.
#
#   interrupted_change.sh ORVEX MKOBJ
set -u
# Job control: a run started in the background does not ignore SIGINT.
set -m
orvex=$1
mkobj=$2
# What /proc shows as the run's name once it is orvex.
orvex_comm=$(basename "$orvex" | cut -c 1-15)
source "$(dirname "$0")/objects.sh"
work=$(mktemp -d)
# Only the script itself cleans up: bash runs this trap in a child that a
# signal ends too, where even $BASHPID may still read as the script's.
trap 'read -r self _ < /proc/self/stat; [ "$self" = $$ ] && rm -rf "$work"' EXIT
cd "$work" || exit 2
failed=0
complain() { echo "FAIL: $*"; failed=1; }

make_modules 128 1
make_object new.in NEW 11 1
"$orvex" old.lib "${objects[@]}" 2>/dev/null || { echo "cannot build old.lib"; exit 2; }
"$orvex" deleted.lib "${objects[@]:1}" 2>/dev/null || { echo "cannot build deleted.lib"; exit 2; }
"$orvex" added.lib "${objects[@]}" new.in 2>/dev/null || { echo "cannot build added.lib"; exit 2; }
mkdir tmp
export TMPDIR="$work/tmp"

# Starts the mode on a copy of old.lib and waits until the run is orvex
# itself (not the shell about to become it) and, with $3 set, until the new
# library has appeared beside the old one, a bounded number of looks each;
# then spins $2 rounds and sends signal $1. Sets $status.
interrupted_run() {
  local signal=$1 spin=$2 writing=$3 look i comm
  cp old.lib lib.lib
  if [ "$mode" = add ]; then
    "$orvex" --add lib.lib new.in 2>/dev/null &
  else
    "$orvex" --delete lib.lib M000 2>/dev/null &
  fi
  local pid=$!
  for ((look = 0; look < 2000; look++)); do
    read -r comm 2>/dev/null < "/proc/$pid/comm" || break
    [ "$comm" = "$orvex_comm" ] && break
  done
  for ((look = 0; writing && look < 2000; look++)); do
    compgen -G 'lib.lib.orvex-*' >/dev/null && break
  done
  for ((i = 0; i < spin; i++)); do :; done
  kill "-$signal" "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  status=$?
}

declare -A ended=() completed=()
signals=(INT TERM HUP QUIT)
signal_statuses=(130 143 129)
for ((run = 0; run < 60; run++)); do
  signal=${signals[run % 3]}
  mode=add
  new=added.lib
  if [ $((run / 3 % 2)) = 1 ]; then mode=delete; new=deleted.lib; fi
  # Half the runs (every other six: both modes, every signal) wait for the
  # new library's writing to begin.
  interrupted_run "$signal" $(((run * 397) % 1000)) $((run / 6 % 2))
  what="--$mode, SIG$signal, run $run"
  if [ "$status" -eq 0 ]; then
    completed[$signal]=$((${completed[$signal]:-0} + 1))
    cmp -s lib.lib "$new" || complain "$what: completed, but not the new library"
  elif [ "$status" -eq "${signal_statuses[run % 3]}" ]; then
    ended[$signal]=$((${ended[$signal]:-0} + 1))
    cmp -s lib.lib old.lib || cmp -s lib.lib "$new" || complain "$what: neither the old library nor the new one"
  else
    complain "$what: exit status $status"
  fi
  left=$(ls -A tmp) && [ -n "$left" ] && complain "$what: left in the temporary folder: $left"
  left=$(compgen -G 'lib.lib.orvex-*') && complain "$what: left $left"
  rm -rf tmp/* lib.lib.orvex-*
done
for signal in "${signals[@]}"; do
  echo "SIG$signal: ${ended[$signal]:-0} runs ended by it, ${completed[$signal]:-0} completed first"
done
exit $failed
