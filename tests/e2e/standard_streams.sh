#!/usr/bin/env bash
# The tools started without a standard stream, or with one on a pipe whose
# reader is gone. A closed standard output makes every mode that writes a
# report say "can't write standard output." and exit 1, and no file that a
# tool makes (the copy of a piped library, a new library) takes its
# descriptor; a closed standard input cannot be opened as "-"; a closed
# standard error loses the messages, never a file. A write to a pipe with
# no reader is a failed write, exit 1, with nothing left behind.
#
#   standard_streams.sh ORVEX SIVRAK SAMPLES_DIR
set -u
orvex=$1
sivrak=$2
samples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
mkdir tmp
export TMPDIR=$work/tmp
failed=0
complain() { echo "FAIL: $*"; failed=1; }
cp "$samples"/*.obj .
"$orvex" all.lib blink.obj uart.obj 2>/dev/null || { echo "cannot build all.lib"; exit 2; }
cp all.lib all.ref

# Nothing in the folder but what was there, and the temporary folder empty.
files_before=$(ls -A)
nothing_left() {
  [ "$(ls -A)" = "$files_before" ] || complain "$1: the folder holds $(ls -A | tr '\n' ' ')"
  [ -z "$(ls -A tmp)" ] || complain "$1: left in TMPDIR: $(ls -A tmp | tr '\n' ' ')"
  cmp -s all.lib all.ref || complain "$1: all.lib changed"
}

# Each mode with standard output closed: exit 1 and the message last.
closed_stdout=(
  "orvex --list all.lib"
  "orvex --check all.lib"
  "orvex --print all.lib UART"
  "orvex --list -"
  "orvex --check -"
  "orvex --help"
  "orvex --version"
  "sivrak blink.obj"
  "sivrak -"
  "sivrak --library all.lib"
  "sivrak --help"
  "sivrak --version"
)
for line in "${closed_stdout[@]}"; do
  read -r -a words <<<"$line"
  tool=$orvex
  [ "${words[0]}" = sivrak ] && tool=$sivrak
  input=all.lib
  [ "${words[0]}" = sivrak ] && input=blink.obj
  # A library or an object file on standard input comes through a pipe.
  cat "$input" | "$tool" "${words[@]:1}" >&- 2> stderr.txt
  status=${PIPESTATUS[1]}
  [ "$status" -eq 1 ] || complain "$line, standard output closed: exit status $status, expected 1"
  [ "$(tail -n 1 stderr.txt)" = "can't write standard output." ] ||
    complain "$line, standard output closed: standard error ends: $(tail -n 1 stderr.txt)"
  rm -f stderr.txt
  nothing_left "$line, standard output closed"
done

# A closed standard input is no input at all.
for tool in "$orvex --list" "$orvex --check" "$sivrak"; do
  $tool - <&- > stdout.txt 2> stderr.txt
  status=$?
  [ "$status" -eq 1 ] || complain "$tool - with standard input closed: exit status $status"
  grep -q "^can't open -" stderr.txt || complain "$tool - with standard input closed: $(cat stderr.txt)"
  rm -f stdout.txt stderr.txt
done

# Standard error closed: the library is whole, with no banner in it, and
# a failure still exits 1.
"$orvex" new.lib blink.obj uart.obj 2>&-
status=$?
[ "$status" -eq 0 ] || complain "a build with standard error closed: exit status $status"
cmp -s new.lib all.ref || complain "a build with standard error closed: new.lib is not the library"
rm -f new.lib
"$orvex" --add all.lib missing.obj 2>&-
status=$?
[ "$status" -eq 1 ] || complain "a failing --add with standard error closed: exit status $status"
nothing_left "a failing --add with standard error closed"

# Standard error, then standard output, on a pipe whose reader is gone:
# the write fails, the run ends with exit status 1, not by a signal.
no_reader() {  # no_reader FD COMMAND...: runs COMMAND with FD on a pipe that nobody reads
  perl -e 'my $fd = shift; pipe(my $r, my $w) or die; close $r; open(my $out, ">&=", $fd) or die;
           open($fd == 1 ? \*STDOUT : \*STDERR, ">&", $w) or die; exec @ARGV or die' "$@"
}
for line in "orvex --add all.lib missing.obj" "orvex new.lib missing.obj" "orvex --delete all.lib NOSUCH"; do
  read -r -a words <<<"$line"
  no_reader 2 "$orvex" "${words[@]:1}" > /dev/null
  status=$?
  [ "$status" -eq 1 ] || complain "$line, standard error without a reader: exit status $status, expected 1"
  nothing_left "$line, standard error without a reader"
done
for line in "orvex --list all.lib" "orvex --print all.lib UART" "sivrak blink.obj"; do
  read -r -a words <<<"$line"
  tool=$orvex
  [ "${words[0]}" = sivrak ] && tool=$sivrak
  no_reader 1 "$tool" "${words[@]:1}" 2> stderr.txt
  status=$?
  [ "$status" -eq 1 ] || complain "$line, standard output without a reader: exit status $status, expected 1"
  [ "$(tail -n 1 stderr.txt)" = "can't write standard output." ] ||
    complain "$line, standard output without a reader: standard error ends: $(tail -n 1 stderr.txt)"
  rm -f stderr.txt
  nothing_left "$line, standard output without a reader"
done

[ "$failed" -eq 0 ] && echo "every case: exit status 1 with the message where it can go, no file of the tools' in a standard stream's place"
exit $failed
