#!/usr/bin/env bash
# Rebuilds the fuzz targets' seed corpora in tests/fuzz/corpus/ from the
# samples and the end-to-end fixtures.
#
#   make_corpus.sh MKOBJ
#
# Input layouts (see each target's source): scan takes two preset bytes and
# then object files, each but the last behind a 16-bit big-endian length;
# builder takes the object files alone; subcommand one preset byte and the
# file's text.
set -eu
mkobj=$1
cd "$(dirname "$0")"
corpus=corpus
rm -rf "$corpus"
mkdir -p "$corpus"/{inspector,scan,subcommand,builder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Objects: the samples and every small object fixture of the sivrak and
# orvex cases.
cp ../../samples/*.obj "$work/"
for rec in ../cases/*/*/input/*.obj.rec; do
  case_name=$(basename "$(dirname "$(dirname "$rec")")")
  out="$work/${case_name}_$(basename "${rec%.rec}")"
  "$mkobj" "$rec" "$out"
  [ "$(stat -c %s "$out")" -le 2048 ] || rm -f "$out"
done

# A 16-bit big-endian length and the file.
framed() { local n; n=$(stat -c %s "$1"); printf "\\x$(printf %02x $((n >> 8)))\\x$(printf %02x $((n & 255)))"; cat "$1"; }
seed() { local target=$1; shift; cat > "$work/.piece"; sha1sum < "$work/.piece" | cut -c1-16 | { read -r name; mv "$work/.piece" "$corpus/$target/$name"; }; }

for obj in "$work"/*.obj; do
  seed inspector < "$obj"
  { printf '\x00\x00'; cat "$obj"; } | seed scan
  seed builder < "$obj"
done
s=../../samples
# Several files in one input, and the pool and symbol limits close by.
{ printf '\x00\x00'; framed $s/uart.obj; framed $s/blink.obj; cat $s/timer.obj; } | seed scan
{ printf '\xff\x00'; cat $s/blink.obj; } | seed scan
{ printf '\x00\xf9'; cat $s/blink.obj; } | seed scan
{ framed $s/uart.obj; cat $s/blink.obj; } | seed builder
{ framed $s/uart.obj; framed $s/blink.obj; framed $s/crc.obj; cat $s/timer.obj; } | seed builder
{ framed $s/timer.obj; cat $s/timer.obj; } | seed builder

for list in ../cases/orvex/*/input/*.txt; do
  { printf '\x00'; cat "$list"; } | seed subcommand
done
{ printf '\xff'; printf 'output lib.lib\ninput a.obj\nINPUT b.obj\n'; } | seed subcommand

# fuzz_library: a mode byte, then a library (even) or framed object files
# that the target builds into one (odd). The libraries come from the orvex
# built beside mkobj: the samples' library, a one-module library, and the
# samples' library with its header checksum and a module body damaged.
library_seeds() {
  local orvex lib
  orvex="$(dirname "$mkobj")/orvex"
  mkdir -p "$corpus/library"
  lib="$work/library.lib"
  "$orvex" "$lib" $s/*.obj 2>/dev/null
  { printf '\x00'; cat "$lib"; } | seed library
  { printf '\x00'; head -c 1024 "$lib"; } | seed library
  { printf '\x00'; head -c 42 "$lib"; printf '\x00'; tail -c +44 "$lib"; } | seed library
  { printf '\x00'; head -c 800 "$lib"; printf '\xff'; tail -c +802 "$lib"; } | seed library
  "$orvex" "$lib" $s/crc.obj 2>/dev/null
  { printf '\x00'; cat "$lib"; } | seed library
  { printf '\x01'; framed $s/uart.obj; framed $s/blink.obj; framed $s/crc.obj; cat $s/timer.obj; } | seed library
  { printf '\x01'; framed $s/timer.obj; cat $s/timer.obj; } | seed library
  { printf '\x01'; cat $s/blink.obj; } | seed library
}
library_seeds
