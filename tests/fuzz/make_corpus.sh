#!/usr/bin/env bash
# Rebuilds the fuzz targets' seed corpora from the samples and the
# end-to-end fixtures: one folder per target, each input named by the start
# of its SHA-1, so that the same inputs always give the same folder.
#
#   make_corpus.sh                  builds mkobj and orvex in build/ if
#                                   needed and rewrites tests/fuzz/corpus/
#   make_corpus.sh MKOBJ [OUT_DIR]  with that mkobj (and the orvex beside
#                                   it), into OUT_DIR (default
#                                   tests/fuzz/corpus)
#
# One block per target below; a new target adds its own block.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
if [ $# -ge 1 ]; then
  mkobj=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
else
  if [ ! -x "$top/build/bin/mkobj" ] || [ ! -x "$top/build/bin/orvex" ]; then
    cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$top/build" --target mkobj orvex >/dev/null
  fi
  mkobj=$top/build/bin/mkobj
fi
orvex=$(dirname "$mkobj")/orvex
corpus=${2:-$here/corpus}
mkdir -p "$corpus"
corpus=$(cd "$corpus" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$here"
s=$top/samples

# Objects: the samples and every small object fixture of the sivrak and
# orvex cases.
cp "$s"/*.obj "$work/"
for rec in ../cases/*/*/input/*.obj.rec; do
  case_name=$(basename "$(dirname "$(dirname "$rec")")")
  out="$work/${case_name}_$(basename "${rec%.rec}")"
  "$mkobj" "$rec" "$out"
  [ "$(stat -c %s "$out")" -le 2048 ] || rm -f "$out"
done

# A 16-bit big-endian length and the file.
framed() { local n; n=$(stat -c %s "$1"); printf "\\x$(printf %02x $((n >> 8)))\\x$(printf %02x $((n & 255)))"; cat "$1"; }
# The target's folder, emptied.
start_target() { rm -rf "${corpus:?}/$1"; mkdir -p "$corpus/$1"; }
# Standard input as one seed of the target.
seed() { local target=$1; cat > "$work/.piece"; sha1sum < "$work/.piece" | cut -c1-16 | { read -r name; mv "$work/.piece" "$corpus/$target/$name"; }; }

# inspector: any bytes, read as one object file.
start_target inspector
for obj in "$work"/*.obj; do seed inspector < "$obj"; done

# scan: two preset bytes, then object files, each but the last behind a
# 16-bit big-endian length; several files in one input, and the pool and
# symbol limits close by.
start_target scan
for obj in "$work"/*.obj; do { printf '\x00\x00'; cat "$obj"; } | seed scan; done
{ printf '\x00\x00'; framed "$s/uart.obj"; framed "$s/blink.obj"; cat "$s/timer.obj"; } | seed scan
{ printf '\xff\x00'; cat "$s/blink.obj"; } | seed scan
{ printf '\x00\xf9'; cat "$s/blink.obj"; } | seed scan

# subcommand: one preset byte and the file's text.
start_target subcommand
for list in ../cases/orvex/*/input/*.txt; do { printf '\x00'; cat "$list"; } | seed subcommand; done
{ printf '\xff'; printf 'output lib.lib\ninput a.obj\nINPUT b.obj\n'; } | seed subcommand
# A UTF-8 byte order mark, and big-endian UTF-16 with a surrogate pair.
{ printf '\x00\xef\xbb\xbf'; printf 'output lib.lib\ninput a.obj\n'; } | seed subcommand
printf '\x00\xfe\xff\x00i\x00n\x00p\x00u\x00t\x00 \xd8\x3d\xde\x00\x00\r\x00\n' | seed subcommand  # input U+1F600

# builder: object files alone, framed as for scan.
start_target builder
for obj in "$work"/*.obj; do seed builder < "$obj"; done
{ framed "$s/uart.obj"; cat "$s/blink.obj"; } | seed builder
{ framed "$s/uart.obj"; framed "$s/blink.obj"; framed "$s/crc.obj"; cat "$s/timer.obj"; } | seed builder
{ framed "$s/timer.obj"; cat "$s/timer.obj"; } | seed builder

# library: a mode byte, then a library (even) or framed object files that
# the target builds into one (odd). The libraries come from the orvex built
# beside mkobj: the samples' library, a one-module library, and the
# samples' library with its header checksum and a module body damaged.
start_target library
lib="$work/library.lib"
"$orvex" "$lib" "$s"/*.obj 2>/dev/null
{ printf '\x00'; cat "$lib"; } | seed library
{ printf '\x00'; head -c 1024 "$lib"; } | seed library
{ printf '\x00'; head -c 42 "$lib"; printf '\x00'; tail -c +44 "$lib"; } | seed library
{ printf '\x00'; head -c 800 "$lib"; printf '\xff'; tail -c +802 "$lib"; } | seed library
"$orvex" "$lib" "$s/crc.obj" 2>/dev/null
{ printf '\x00'; cat "$lib"; } | seed library
{ printf '\x01'; framed "$s/uart.obj"; framed "$s/blink.obj"; framed "$s/crc.obj"; cat "$s/timer.obj"; } | seed library
{ printf '\x01'; framed "$s/timer.obj"; cat "$s/timer.obj"; } | seed library
{ printf '\x01'; cat "$s/blink.obj"; } | seed library

# diff: two libraries, the first behind a 16-bit big-endian length: the
# samples' library against itself, against its changes by --delete and
# --add, against a one-module library and a damaged copy.
start_target diff
old="$work/old.lib"
"$orvex" "$old" "$s"/*.obj 2>/dev/null
cp "$old" "$work/fewer.lib" && "$orvex" --delete "$work/fewer.lib" CRC16 UART 2>/dev/null
cp "$old" "$work/more.lib" && (cd "$work" && "$orvex" --add more.lib diff_release_crc2.obj 2>/dev/null)
"$orvex" "$work/one.lib" "$s/crc.obj" 2>/dev/null
{ head -c 800 "$old"; printf '\xff'; tail -c +802 "$old"; } > "$work/damaged.lib"
for new in "$old" "$work/fewer.lib" "$work/more.lib" "$work/one.lib" "$work/damaged.lib"; do
  { framed "$old"; cat "$new"; } | seed diff
done
{ framed "$work/more.lib"; cat "$work/fewer.lib"; } | seed diff
