#!/usr/bin/env bash
# sivrak - gives the report of `sivrak FILE` for the object file on standard
# input, from a pipe and from a redirected file alike, with "-" as its name
# and 0 in the size line; a folder or a closed descriptor on standard input
# cannot be opened, as a folder given by name cannot.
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
# Both streams into one place (a console, a log): the title line comes first.
for way in stdin name; do
  if [ $way = stdin ]; then "$sivrak" - < "$samples/blink.obj" > "$work/both" 2>&1
  else "$sivrak" "$samples/blink.obj" > "$work/both" 2>&1; fi
  [ "$(head -n 2 "$work/both")" = "$(printf 'Sivrak\nobject module file inspector')" ] \
    || { echo "FAIL: the title lines out of order ($way): $(head -n 2 "$work/both")"; failed=1; }
done
# What `sivrak FOLDER` says, with "-" for the name.
"$sivrak" "$work" > "$work/by_name.out" 2> "$work/by_name.err"
by_name_status=$?
sed "s|^can't open $work |can't open - |" "$work/by_name.err" > "$work/expected.err"
[ "$by_name_status" = 1 ] && grep -qx "can't open - " "$work/expected.err" || { echo "FAIL: sivrak FOLDER"; failed=1; }
for way in folder closed; do
  if [ $way = folder ]; then "$sivrak" - < "$work" > "$work/$way.out" 2> "$work/$way.err"
  else "$sivrak" - <&- > "$work/$way.out" 2> "$work/$way.err"; fi
  status=$?
  [ "$status" = 1 ] || { echo "FAIL: $way on standard input gives status $status"; failed=1; }
  cmp -s "$work/by_name.out" "$work/$way.out" || { echo "FAIL: $way on standard input: standard output"; failed=1; }
  cmp -s "$work/expected.err" "$work/$way.err" || { echo "FAIL: $way on standard input: $(cat "$work/$way.err")"; failed=1; }
done
exit $failed
