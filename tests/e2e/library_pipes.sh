#!/usr/bin/env bash
# Every library mode reads a library from standard input (-), a pipe given
# as /dev/stdin, a named pipe and a process substitution exactly as from the
# file itself: the same output (with the name given), the same exit status,
# the same extracted files, and --print the bytes of the extracted files.
# More than the format's 65536 pages from a pipe is too large, and reading
# an endless device ends; standard input that is closed or a folder cannot
# be opened.
#
#   library_pipes.sh ORVEX SIVRAK SAMPLES_DIR
set -u
orvex=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
sivrak=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
samples=$(cd "$3" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
cd "$work" || exit 2

"$orvex" good.lib "$samples"/blink.obj "$samples"/crc.obj "$samples"/timer.obj "$samples"/uart.obj 2>/dev/null \
  || { echo "cannot build the library"; exit 2; }
# A damaged copy: a byte of CRC16's export name and a page after the last module.
cp good.lib damaged.lib
printf 'X' | dd of=damaged.lib bs=1 seek=$((5 * 256 + 58)) conv=notrunc 2>/dev/null
head -c 256 /dev/zero >> damaged.lib

# run MODE NAME OUT: runs the mode on NAME in the folder OUT, standard input
# as it is; OUT gets stdout, stderr, status and the extracted files.
run() {
  local mode=$1 name=$2 out=$3
  mkdir -p "$out/files"
  case $mode in
    sivrak) (cd "$out/files" && "$sivrak" --library "$name") > "$out/stdout" 2> "$out/stderr" ;;
    *) (cd "$out/files" && "$orvex" "$mode" "$name") > "$out/stdout" 2> "$out/stderr" ;;
  esac
  echo $? > "$out/status"
}

# named NAME FILE: FILE with NAME, where it stands for the library, as LIB.
named() {
  sed -e "s|^LIB file -> $1\$|LIB file -> LIB|" -e "s|^$1: |LIB: |" -e "s|^Hmm\.\.\. $1: |Hmm... LIB: |" \
    -e "s|^$1 is damaged outside|LIB is damaged outside|" "$2"
}

# same REFERENCE OUT NAME WAY: OUT is REFERENCE with the library's name
# written as NAME.
same() {
  local reference=$1 out=$2 name=$3 way=$4 stream
  for stream in stdout stderr; do
    if ! cmp -s <(named "$work/[a-z]*\.lib" "$reference/$stream") <(named "$name" "$out/$stream"); then
      fail "$way: $stream differs"
      diff <(named "$work/[a-z]*\.lib" "$reference/$stream") <(named "$name" "$out/$stream") | head -5
    fi
  done
  cmp -s "$reference/status" "$out/status" || fail "$way: exit status $(cat "$out/status"), not $(cat "$reference/status")"
  diff -r "$reference/files" "$out/files" > /dev/null || fail "$way: other extracted files"
}

for lib in good damaged; do
  for mode in --list --check --extract sivrak; do
    case=$lib$mode
    run "$mode" "$work/$lib.lib" "ref$case"
    [ -s "ref$case/stdout" ] || [ -s "ref$case/stderr" ] || [ "$mode" = --extract ] || fail "$case: no output at all"

    cat "$lib.lib" | run "$mode" - "pipe$case"
    same "ref$case" "pipe$case" - "$case, - from a pipe"

    run "$mode" - "redirected$case" < "$lib.lib"
    same "ref$case" "redirected$case" - "$case, - from a file"

    cat "$lib.lib" | run "$mode" /dev/stdin "stdin$case"
    same "ref$case" "stdin$case" /dev/stdin "$case, /dev/stdin on a pipe"

    mkfifo "fifo$case"
    cat "$lib.lib" > "fifo$case" &
    run "$mode" "$work/fifo$case" "fifo$case.out"
    wait
    same "ref$case" "fifo$case.out" "$work/fifo$case" "$case, a named pipe"

    exec {descriptor}< <(cat "$lib.lib")
    run "$mode" "/dev/fd/$descriptor" "substituted$case"
    exec {descriptor}<&-
    same "ref$case" "substituted$case" "/dev/fd/$descriptor" "$case, <(...)"
  done
done
[ "$(cat refgood--check/stdout)" = "$work/good.lib: intact: 4 modules, 8 symbols, 10 pages" ] \
  || fail "the reference check: $(cat refgood--check/stdout)"

# --print of every module, from the file, standard input and a pipe, writes
# the bytes of --extract's file; a damaged library is refused alike from both.
printed=0
while IFS=$'\t' read -r kind _ _ _ module; do
  [ "$kind" = module ] || continue
  printed=$((printed + 1))
  "$orvex" --print "$work/good.lib" "$module" > printed.obj 2> printed.err
  cmp -s printed.obj "refgood--extract/files/$module.obj" && [ ! -s printed.err ] || fail "--print good.lib $module"
  "$orvex" --print - "$module" < good.lib > printed.obj 2> printed.err
  cmp -s printed.obj "refgood--extract/files/$module.obj" && [ ! -s printed.err ] || fail "--print - $module < good.lib"
  cat good.lib | "$orvex" --print - "$module" > printed.obj 2> printed.err
  cmp -s printed.obj "refgood--extract/files/$module.obj" && [ ! -s printed.err ] || fail "--print - $module from a pipe"
done < refgood--list/stdout
[ "$printed" = 4 ] || fail "--print: $printed modules of good.lib printed, not 4"
"$orvex" --print good.lib UART | "$sivrak" - > printed.view 2>&1
status=$?
cat refgood--extract/files/UART.obj | "$sivrak" - > extracted.view 2>&1
[ "$status" = 0 ] && cmp -s printed.view extracted.view || fail "orvex --print good.lib UART | sivrak -: $status"
"$orvex" --print damaged.lib CRC16 > printed.obj 2> file.err
file_status=$?
cat damaged.lib | "$orvex" --print - CRC16 > printed_from_pipe.obj 2> pipe.err
pipe_status=$?
[ "$file_status" = 1 ] && [ "$pipe_status" = 1 ] && [ ! -s printed.obj ] && [ ! -s printed_from_pipe.obj ] \
  && grep -q '^- is damaged outside its module bodies; nothing was written\.$' pipe.err \
  && cmp -s <(named damaged.lib file.err) <(named - pipe.err) \
  || fail "--print of a damaged library: $file_status, $pipe_status, $(cat pipe.err)"

# Larger than the format: read up to the limit, reported, and the run ends.
head -c $((65537 * 256)) /dev/zero | "$orvex" --check - > large.out 2>&1
status=$?
[ "$status" = 1 ] || fail "65537 pages from a pipe: exit status $status"
grep -q '^page 65536, offset 0: file has 65537 pages, more than 65536$' large.out || fail "65537 pages: $(cat large.out)"
head -c $((65536 * 256)) /dev/zero | "$orvex" --check - > limit.out 2>&1
grep -q 'more than 65536' limit.out && fail "65536 pages from a pipe count as too many"
timeout 60 "$orvex" --check /dev/zero > zero.out 2>&1
status=$?
[ "$status" = 1 ] && grep -q 'more than 65536' zero.out || fail "/dev/zero: exit status $status, $(head -2 zero.out)"

# Standard input that cannot be opened.
for mode in --list --check --extract; do
  "$orvex" "$mode" - <&- > closed.out 2>&1
  status=$?
  [ "$status" = 1 ] && [ "$(cat closed.out)" = "can't open -." ] || fail "$mode - closed: $status, $(cat closed.out)"
  "$orvex" "$mode" - < "$work" > folder.out 2>&1
  status=$?
  [ "$status" = 1 ] && [ "$(cat folder.out)" = "can't open -." ] || fail "$mode - on a folder: $status, $(cat folder.out)"
done
"$orvex" --print - UART <&- > closed.out 2>&1
status=$?
[ "$status" = 1 ] && [ "$(cat closed.out)" = "can't open -." ] || fail "--print - closed: $status, $(cat closed.out)"
"$sivrak" --library - <&- > closed.out 2> closed.err
status=$?
[ "$status" = 1 ] && [ "$(cat closed.err)" = "$(printf "object module file inspector\ncan't open - ")" ] \
  || fail "sivrak --library - closed: $status, $(cat closed.err)"
exit $failed
