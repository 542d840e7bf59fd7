#!/usr/bin/env bash
# sivrak - gives the report of `sivrak FILE` for the object file on standard
# input, from a pipe and from a redirected file alike, with "-" as its name
# and 0 in the size line.
#
#   sivrak_stdin.sh SIVRAK SAMPLES_DIR
set -u
sivrak=$1
samples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for sample in "$samples"/blink.obj "$samples"/uart.obj; do
  "$sivrak" "$sample" 2>/dev/null \
    | sed -e "s|^OBJ file -> .*|OBJ file -> -|" -e "s|^filesize  = .*|filesize  = 0 bytes|" > "$work/expected"
  cat "$sample" | "$sivrak" - > "$work/piped" 2>/dev/null || { echo "FAIL: exit status from a pipe"; failed=1; }
  "$sivrak" - < "$sample" > "$work/redirected" 2>/dev/null || { echo "FAIL: exit status from a file"; failed=1; }
  cmp -s "$work/expected" "$work/piped" || { echo "FAIL: $sample from a pipe"; diff "$work/expected" "$work/piped" | head; failed=1; }
  cmp -s "$work/expected" "$work/redirected" || { echo "FAIL: $sample from a file"; failed=1; }
done
# A record cut short on standard input: the message names "-".
head -c 30 "$samples/blink.obj" | "$sivrak" - > "$work/cut" 2>/dev/null
status=$?
[ "$status" = 1 ] || { echo "FAIL: cut short gives status $status"; failed=1; }
grep -qx 'Hmm... - maybe truncated or crashed. Otherwise, unknown type.' "$work/cut" || { echo "FAIL: cut-short message"; failed=1; }
exit $failed
