#!/usr/bin/env bash
# Extractions of a library of 128 small modules, interrupted at varying
# moments by SIGINT, SIGTERM and SIGHUP. Whatever the moment, no new file
# NAME.obj.orvex-XXXXXX is left in the folder, every NAME.obj there is the
# whole module, and the run either ends as the signal ends it or completes
# with exit status 0. Bounded: a fixed number of runs of a few milliseconds.
#
#   interrupted_extraction.sh ORVEX MKOBJ
set -u
# Job control: a run started in the background does not ignore SIGINT.
set -m
orvex=$1
mkobj=$2
source "$(dirname "$0")/objects.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
failed=0
complain() { echo "FAIL: $*"; failed=1; }

make_modules 128 0
"$orvex" lib.lib "${objects[@]}" 2>/dev/null || { echo "cannot build lib.lib"; exit 2; }
mkdir whole
(cd whole && "$orvex" --extract ../lib.lib && md5sum -- *.obj > ../whole.sums) || { echo "cannot extract lib.lib"; exit 2; }

# Starts an extraction in the folder run/, waits until its first file has
# appeared (or a bounded number of looks has passed), spins $2 rounds,
# then sends signal $1. Sets $status.
interrupted_run() {
  local signal=$1 spin=$2 look i
  rm -rf run && mkdir run && cd run || exit 2
  "$orvex" --extract ../lib.lib 2>/dev/null &
  local pid=$!
  for ((look = 0; look < 20000; look++)); do
    compgen -G '*.obj*' >/dev/null && break
  done
  for ((i = 0; i < spin; i++)); do :; done
  kill "-$signal" "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  status=$?
  cd .. || exit 2
}

declare -A ended=() completed=()
signals=(INT TERM HUP)
signal_statuses=(130 143 129)
for ((run = 0; run < 60; run++)); do
  signal=${signals[run % 3]}
  interrupted_run "$signal" $(((run * 397) % 2000))
  what="SIG$signal run $run"
  if [ "$status" -eq 0 ]; then
    completed[$signal]=$((${completed[$signal]:-0} + 1))
  elif [ "$status" -eq "${signal_statuses[run % 3]}" ]; then
    ended[$signal]=$((${ended[$signal]:-0} + 1))
  else
    complain "$what: exit status $status"
  fi
  left=$(cd run && compgen -G '*.orvex-*') && complain "$what: left $left"
  partial=$(cd run && compgen -G '*.obj' >/dev/null && md5sum -- *.obj | grep -vxFf ../whole.sums)
  [ -n "$partial" ] && complain "$what: not a whole module: $partial"
done
for signal in "${signals[@]}"; do
  echo "SIG$signal: ${ended[$signal]:-0} runs ended by it, ${completed[$signal]:-0} completed first"
done
exit $failed
