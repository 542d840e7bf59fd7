#!/usr/bin/env bash
# Every library mode reads a library from standard input (-), a pipe given
# as /dev/stdin, a named pipe and a process substitution exactly as from the
# file itself: the same output (with the name given), the same exit status,
# the same extracted files, and --print the bytes of the extracted files.
# More than the format's 65536 pages from a pipe is too large, and reading
# an endless device ends; standard input that is closed or a folder cannot
# be opened. Object files given as pipes make the library that the files
# make, in a build and through --add, and the format's page limit counts
# the directories, from a file and from a pipe.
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
grep -q '^page 65536, offset 0: file has more than 65536 pages$' large.out || fail "65537 pages: $(cat large.out)"
head -c $((65536 * 256)) /dev/zero | "$orvex" --check - > limit.out 2>&1
grep -q 'more than 65536' limit.out && fail "65536 pages from a pipe count as too many"
timeout 60 "$orvex" --check /dev/zero > zero.out 2>&1
status=$?
[ "$status" = 1 ] && grep -q 'more than 65536' zero.out || fail "/dev/zero: exit status $status, $(head -2 zero.out)"

# The format's limit counts the directories too. An object file of exactly
# 65533 pages of whole records, its module exporting 3 symbols: with names
# of 123 bytes the symbol directory takes 2 pages, and the header, the
# module directory and both directory pages make 65537, too large, from
# the file and from a pipe alike, with nothing written; with names of one
# byte it takes 1 page, and the library is the largest there is.
# record TYPE BODY: a record of the hex type TYPE around BODY (printf's
# escapes), its length and checksum computed.
record() {
  local length sum
  length=$(($(printf "$2" | wc -c) + 3))
  sum=$(printf "$2" | od -An -v -tu1 | awk -v sum=$((0x$1 + length)) '{ for (i = 1; i <= NF; i++) sum += $i }
    END { print sum % 256 }')
  printf "\x$1\x$(printf %02x "$length")$2\x$(printf %02x $(((0xFF - sum) & 0xFF)))"
}
zeros() { printf '\\x00%.0s' $(seq "$1"); }
record 06 "$(zeros 252)" > filler.rec
for ((i = 0; i < 16; i++)); do cat filler.rec filler.rec > fillers; mv fillers filler.rec; done  # 65536 records
# big_object NAME LENGTH: big.obj with names of LENGTH bytes, 65533 pages.
big_object() {
  local name rest
  name=$(printf 'x%.0s' $(seq "$2"))
  {
    record 83 "\\xb0201203170930$(zeros 15)\\x03BIG\\x00"
    for letter in a b c; do record 14 "$(zeros 7)\\x$(printf %02x "$2")$letter${name:1}"; done
  } > "$1"
  rest=$((65533 * 256 - $(wc -c < "$1")))
  { cat filler.rec; head -c $((rest / 255 * 255 - $(wc -c < filler.rec))) filler.rec
    record 06 "$(zeros $((rest % 255 - 3)))"; } >> "$1"
  [ "$(wc -c < "$1")" = $((65533 * 256)) ] || { echo "$1 is not 65533 pages"; exit 2; }
}
big_object long_names.obj 123
big_object short_names.obj 1
for case in "new.lib|file" "old.lib|file" "old.lib|pipe"; do
  IFS='|' read -r library way <<<"$case"
  rm -f new.lib
  cp good.lib old.lib
  if [ "$way" = pipe ]; then
    "$orvex" "$library" <(cat long_names.obj) > large.out 2>&1
  else
    "$orvex" "$library" long_names.obj > large.out 2>&1
  fi
  status=$?
  what="65533 pages, names of 123 bytes, from a $way into $library"
  [ "$status" = 1 ] || fail "$what: exit status $status"
  [ "$(cat large.out)" = "Orvex object module library builder"$'\n'"library file too large" ] ||
    fail "$what: $(cat large.out)"
  [ ! -e new.lib ] || fail "$what: new.lib was created"
  cmp -s old.lib good.lib || fail "$what: old.lib changed"
  [ -z "$(compgen -G '*.orvex-*')" ] || fail "$what: left $(compgen -G '*.orvex-*')"
done
"$orvex" largest.lib short_names.obj 2>/dev/null
status=$?
[ "$status" = 0 ] && [ "$("$orvex" --check largest.lib)" = "largest.lib: intact: 1 module, 3 symbols, 65536 pages" ] ||
  fail "short_names.obj of 65533 pages: exit status $status, $("$orvex" --check largest.lib 2>&1 | head -3)"
rm -f filler.rec long_names.obj short_names.obj largest.lib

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

# Object files from pipes are read once, while they are scanned: a build
# and an --add from <(...) and from named pipes give the library that the
# files give. stray.obj: CRC16's records, filler records up to exactly 256
# pages (the end of a 64 KiB read, too), then one stray byte, which stays
# in the module's body.
filler_record() {
  local length=$1
  printf "\x06\x$(printf %02x "$length")"
  head -c $((length - 3)) /dev/zero
  printf "\x$(printf %02x $(((0xFF - 6 - length) & 0xFF)))"
}
{
  cat "$samples/crc.obj"
  for ((i = 0; i < 256; i++)); do filler_record 255; done
  filler_record 186
  printf '\006'
} > stray.obj
[ "$(wc -c < stray.obj)" = 65537 ] || { echo "stray.obj is not 65537 bytes"; exit 2; }
for name in blink crc timer uart; do cp "$samples/$name.obj" .; done
"$orvex" two.lib blink.obj crc.obj 2>/dev/null || { echo "cannot build two.lib"; exit 2; }

# piped WAY MODE LIBRARY OBJECT...: runs orvex MODE (build or --add) on
# LIBRARY with every object file given through a pipe of that way:
# substituted (<(cat FILE)) or named (a named pipe, a writer behind it).
piped() {
  local way=$1 mode=$2 library=$3 object descriptor k=0
  shift 3
  local args=() writers=() descriptors=()
  [ "$mode" = build ] || args+=("$mode")
  args+=("$library")
  for object in "$@"; do
    if [ "$way" = named ]; then
      rm -f "pipe$k"
      mkfifo "pipe$k"
      # Bounded: a run that never opens the pipe leaves its writer waiting.
      timeout 10 sh -c 'cat "$1" > "$2"' sh "$object" "pipe$k" &
      writers+=($!)
      args+=("pipe$k")
      k=$((k + 1))
    else
      exec {descriptor}< <(cat "$object")
      descriptors+=("$descriptor")
      args+=("/dev/fd/$descriptor")
    fi
  done
  # Bounded too: a run that opens a pipe again waits for a writer forever.
  timeout 10 "$orvex" "${args[@]}" > piped.out 2>&1
  piped_status=$?
  for descriptor in "${descriptors[@]}"; do exec {descriptor}<&-; done
  [ "${#writers[@]}" = 0 ] || wait "${writers[@]}"
}

# mode | the library it starts from (- none) | object files
cases=(
  "build|-|blink.obj crc.obj timer.obj uart.obj"
  "build|-|stray.obj"
  "build|-|uart.obj stray.obj blink.obj"
  "--add|two.lib|timer.obj uart.obj"
  "--add|two.lib|stray.obj"
)
for case in "${cases[@]}"; do
  IFS='|' read -r mode start objects <<<"$case"
  rm -f file.lib
  [ "$start" = - ] || cp "$start" file.lib
  # shellcheck disable=SC2086  # the object files' names
  if [ "$mode" = build ]; then "$orvex" file.lib $objects 2>/dev/null; else "$orvex" "$mode" file.lib $objects; fi \
    || { fail "$mode $objects from the files: exit status $?"; continue; }
  for way in substituted named; do
    rm -f piped.lib
    [ "$start" = - ] || cp "$start" piped.lib
    # shellcheck disable=SC2086
    piped "$way" "$mode" piped.lib $objects
    what="$mode $objects, each a pipe ($way)"
    [ "$piped_status" = 0 ] || fail "$what: exit status $piped_status, $(cat piped.out)"
    cmp -s piped.lib file.lib || fail "$what: not the library built from the files"
  done
done
"$orvex" stray.lib stray.obj 2>/dev/null
[ "$("$orvex" --check stray.lib)" = "stray.lib: intact: 1 module, 1 symbol, 260 pages" ] \
  && "$orvex" --print stray.lib CRC16 | cmp -s - stray.obj || fail "stray.obj's last byte is not in its body"
exit $failed
