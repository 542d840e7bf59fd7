#!/usr/bin/env bash
# Rebuilds of an existing library of about 16 MB, interrupted at varying
# moments by SIGTERM, SIGHUP and SIGKILL, and a reader that opens the
# library's name while rebuilds run. Whatever the moment, the name must
# hold either the old library or the whole new one, byte for byte; after
# SIGTERM or SIGHUP no new file is left beside it; after SIGKILL one may
# be, under the name lib.lib.orvex-XXXXXX. Bounded: a fixed number of runs,
# each of well under a second.
#
#   interrupted_rebuild.sh ORVEX MKOBJ
set -u
orvex=$1
mkobj=$2
source "$(dirname "$0")/objects.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
failed=0
complain() { echo "FAIL: $*"; failed=1; }

# 250 pages each; named 250 times, they make libraries of 62 779 pages.
make_object a.obj ALPHA AA 250
make_object b.obj BETA BB 250
old_args=() new_args=()
for ((i = 0; i < 250; i++)); do old_args+=(a.obj); new_args+=(b.obj); done
"$orvex" old.ref "${old_args[@]}" 2>/dev/null || { echo "cannot build old.ref"; exit 2; }
"$orvex" new.ref "${new_args[@]}" 2>/dev/null || { echo "cannot build new.ref"; exit 2; }
cmp -s old.ref new.ref && { echo "old.ref and new.ref do not differ"; exit 2; }

leftovers() { compgen -G 'lib.lib.orvex-*'; }

# Starts a rebuild of lib.lib (the old library) in the background, waits
# until the library's write has begun (a new file beside it, or lib.lib
# itself written to) or a bounded number of looks has passed, then pauses
# $2 milliseconds and sends signal $1.
interrupted_run() {
  local signal=$1 pause_ms=$2 look
  cp -p old.ref lib.lib  # the same time as old.ref: newer once written to
  "$orvex" lib.lib "${new_args[@]}" 2>/dev/null &
  local pid=$!
  for ((look = 0; look < 20000; look++)); do
    leftovers >/dev/null || [[ lib.lib -nt old.ref ]] && break
  done
  sleep "$(printf '0.%03d' "$pause_ms")"
  kill "-$signal" "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# The name holds the old or the whole new library, and an exit status of 0
# only with the new one. Sets $outcome to old or new.
check_library() {
  local what=$1 status=$2 signal_status=$3
  if cmp -s lib.lib old.ref; then
    outcome=old
    [ "$status" -eq "$signal_status" ] || complain "$what: old library kept, but exit status $status"
  elif cmp -s lib.lib new.ref; then
    outcome=new
    [ "$status" -eq 0 ] || [ "$status" -eq "$signal_status" ] || complain "$what: exit status $status"
  else
    outcome=damaged
    complain "$what: lib.lib is neither the old library nor the whole new one"
  fi
}

declare -A seen=()
# SIGTERM and SIGHUP in turn (SIGINT is ignored in a background job, and
# so stays ignored by orvex); the shell reports 128 + the signal's number.
ending_signals=(TERM HUP)
ending_statuses=(143 129)
for ((run = 0; run < 30; run++)); do
  signal=${ending_signals[run % 2]}
  interrupted_run "$signal" $((run % 8))
  status=$?
  check_library "SIG$signal run $run" "$status" "${ending_statuses[run % 2]}"
  seen[term_$outcome]=$((${seen[term_$outcome]:-0} + 1))
  left=$(leftovers) && complain "SIG$signal run $run: left $left"
done

for ((run = 0; run < 20; run++)); do
  interrupted_run KILL $((run % 8))
  status=$?
  check_library "SIGKILL run $run" "$status" 137
  seen[kill_$outcome]=$((${seen[kill_$outcome]:-0} + 1))
  for left in $(leftovers); do
    [[ $left =~ ^lib\.lib\.orvex-[A-Za-z0-9]{6}$ ]] || complain "SIGKILL run $run: left $left"
    rm -f "$left"
    seen[kill_left]=$((${seen[kill_left]:-0} + 1))
  done
done

# A reader takes a copy of whatever the name holds (one open each time)
# while 30 rebuilds alternate between the two libraries.
cp old.ref lib.lib
(
  for ((run = 0; run < 30; run++)); do
    if ((run % 2 == 0)); then "$orvex" lib.lib "${new_args[@]}"; else "$orvex" lib.lib "${old_args[@]}"; fi 2>/dev/null ||
      echo "FAIL: rebuild $run failed"
  done
) > rebuilds.txt &
rebuilds=$!
reads=0
while kill -0 "$rebuilds" 2>/dev/null; do
  cat lib.lib > seen.lib
  cmp -s seen.lib old.ref || cmp -s seen.lib new.ref || complain "read $reads saw a mix of libraries ($(stat -c %s seen.lib) bytes)"
  reads=$((reads + 1))
done
wait "$rebuilds"
[ -s rebuilds.txt ] && complain "$(cat rebuilds.txt)"
left=$(leftovers) && complain "after the rebuilds: left $left"

echo "SIGTERM, SIGHUP: ${seen[term_old]:-0} runs kept the old library, ${seen[term_new]:-0} ended with the new one"
echo "SIGKILL: ${seen[kill_old]:-0} runs kept the old library, ${seen[kill_new]:-0} ended with the new one, ${seen[kill_left]:-0} left a new file beside it"
echo "reader: $reads reads during 30 rebuilds"
exit $failed
