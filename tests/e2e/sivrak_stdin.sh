#!/usr/bin/env bash
# sivrak - gives the report of `sivrak FILE` for the object file on standard
# input, from a pipe and from a redirected file alike, with "-" as its name
# and the size of the bytes that came in the size line (of a file, those
# after where standard input stands in it); a folder or a closed
# descriptor on standard input cannot be opened, as a folder given by name
# cannot.
#
#   sivrak_stdin.sh SIVRAK SAMPLES_DIR
set -u
sivrak=$1
samples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
# The samples, and blink.obj with a record of 2 bytes (its header alone)
# after its first record, which the copy of a pipe must pass on too.
first_length=$(od -An -tu1 -j1 -N1 "$samples/blink.obj" | tr -d ' ')
{ head -c "$first_length" "$samples/blink.obj"; printf '\375\002'; tail -c +"$((first_length + 1))" "$samples/blink.obj"; } \
  > "$work/two_byte_record.obj"
for sample in "$samples"/blink.obj "$samples"/uart.obj "$work/two_byte_record.obj"; do
  "$sivrak" "$sample" 2>/dev/null | sed -e "s|^OBJ file -> .*|OBJ file -> -|" > "$work/expected"
  cat "$sample" | "$sivrak" - > "$work/piped" 2>/dev/null || { echo "FAIL: exit status from a pipe"; failed=1; }
  "$sivrak" - < "$sample" > "$work/redirected" 2>/dev/null || { echo "FAIL: exit status from a file"; failed=1; }
  # A line before the object file, read by the shell: sivrak reads on from there.
  { printf 'a line first\n'; cat "$sample"; } > "$work/after_a_line"
  { read -r _; "$sivrak" -; } < "$work/after_a_line" > "$work/after" 2>/dev/null \
    || { echo "FAIL: exit status from a file read into"; failed=1; }
  cmp -s "$work/expected" "$work/piped" || { echo "FAIL: $sample from a pipe"; diff "$work/expected" "$work/piped" | head; failed=1; }
  cmp -s "$work/expected" "$work/redirected" || { echo "FAIL: $sample from a file"; diff "$work/expected" "$work/redirected" | head; failed=1; }
  cmp -s "$work/expected" "$work/after" || { echo "FAIL: $sample after a line"; diff "$work/expected" "$work/after" | head; failed=1; }
done
# Nothing from a pipe is 0 bytes, as an empty file is.
printf '' | "$sivrak" - > "$work/empty_pipe" 2>/dev/null
: > "$work/empty.obj"
"$sivrak" "$work/empty.obj" 2>/dev/null | sed -e "s|^OBJ file -> .*|OBJ file -> -|" > "$work/empty_expected"
cmp -s "$work/empty_expected" "$work/empty_pipe" || { echo "FAIL: an empty pipe"; diff "$work/empty_expected" "$work/empty_pipe"; failed=1; }
# A record cut short on standard input: the message names "-".
head -c 30 "$samples/blink.obj" | "$sivrak" - > "$work/cut" 2>/dev/null
status=$?
[ "$status" = 1 ] || { echo "FAIL: cut short gives status $status"; failed=1; }
grep -qx 'Hmm... - maybe truncated or crashed. Otherwise, unknown type.' "$work/cut" || { echo "FAIL: cut-short message"; failed=1; }
grep -qx 'filesize  = 30 bytes' "$work/cut" || { echo "FAIL: cut short: $(grep filesize "$work/cut")"; failed=1; }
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
# No temporary file for the copy of a pipe: it cannot be opened.
cat "$samples/blink.obj" | TMPDIR="$work/missing" "$sivrak" - > "$work/no_copy.out" 2> "$work/no_copy.err"
status=$?
[ "$status" = 1 ] || { echo "FAIL: a pipe with no temporary folder gives status $status"; failed=1; }
grep -qx "can't open - " "$work/no_copy.err" || { echo "FAIL: a pipe with no temporary folder: $(cat "$work/no_copy.err")"; failed=1; }
# Endless zeros, from a device and from a pipe: the walk ends at the first
# record, whose length is 0, and so does the copy of what came in: the
# report says so at once, and the temporary folder never fills.
mkdir "$work/area"
for way in device pipe; do
  if [ $way = device ]; then TMPDIR="$work/area" timeout 20 "$sivrak" - < /dev/zero > "$work/zeros" 2>/dev/null
  else cat /dev/zero | TMPDIR="$work/area" timeout 20 "$sivrak" - > "$work/zeros" 2>/dev/null; fi
  status=$?
  [ "$status" = 1 ] || { echo "FAIL: endless zeros from a $way: exit status $status"; failed=1; }
  grep -qx 'filesize  = 2 bytes' "$work/zeros" || { echo "FAIL: endless zeros from a $way: $(grep filesize "$work/zeros")"; failed=1; }
  [ -z "$(ls -A "$work/area")" ] || { echo "FAIL: endless zeros from a $way left files"; failed=1; }
done
exit $failed
