#!/usr/bin/env bash
# A terminal never receives the control bytes of a file's content: what the
# tools copy from a file (decoded fields, names, strings) shows each byte
# outside 0x20 to 0x7E as '.' when the stream is a terminal, and goes out
# byte for byte when it is a pipe. The report's own tabs and newlines stay.
#
#   terminal_output.sh BIN_DIR CASES_DIR
#
# The terminal is a pseudo-terminal of script(1) (util-linux), with output
# post-processing off (stty -opost), so that it receives exactly the bytes
# written.
set -u
bin=$(cd "$1" && pwd)
cases=$(cd "$2" && pwd)
command -v script >/dev/null 2>&1 || { echo "SKIP: script(1) of util-linux is not installed"; exit 77; }
# A machine without a pseudo-terminal (a chroot with no /dev/pts) cannot
# run these at all: that is no failure of the tools.
script -qec true /dev/null < /dev/null > /dev/null 2>&1 ||
  { echo "SKIPPED: no pseudo-terminal can be made here (mount devpts on /dev/pts to run this test)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
failed=0
complain() { echo "FAIL: $*"; failed=1; }

# on_terminal STREAM COMMAND...: runs the command with standard output (1)
# or standard error (2) on a pseudo-terminal and the other stream on the
# null device; prints what the terminal received and exits as the command.
on_terminal() {
  local stream=$1 other=2
  shift
  [ "$stream" = 2 ] && other=1
  SHELL=$(command -v bash) script -qec "stty -opost; exec $(printf '%q ' "$@") $other>/dev/null" /dev/null < /dev/null
}
# on_pipe STREAM COMMAND...: the same with the stream on a pipe.
on_pipe() {
  local stream=$1
  shift
  if [ "$stream" = 1 ]; then "$@" 2>/dev/null | cat; else "$@" 2>&1 >/dev/null | cat; fi
  return "${PIPESTATUS[0]}"
}
# What a terminal must receive of a pipe's bytes: tab, newline and 0x20 to
# 0x7E as they are, every other byte as '.'. (No content of the fixtures
# below holds a tab or a newline.)
dotted() { LC_ALL=C tr -c '\t\n -~' '.'; }

# check NAME STREAM PIPE_HOLDS COMMAND...: the terminal receives the dotted
# pipe output, with the same exit status. PIPE_HOLDS is a file whose bytes
# the pipe must give exactly, "raw" when the pipe must hold bytes that a
# terminal may not receive, or "-".
check() {
  local name=$1 stream=$2 pipe_holds=$3
  shift 3
  on_pipe "$stream" "$@" > "$name.pipe"
  local pipe_status=$?
  on_terminal "$stream" "$@" > "$name.terminal"
  local terminal_status=$?
  dotted < "$name.pipe" > "$name.expected"
  [ "$terminal_status" = "$pipe_status" ] || complain "$name: exit status $terminal_status on a terminal, $pipe_status on a pipe"
  if ! cmp -s "$name.expected" "$name.terminal"; then
    complain "$name: the terminal received (expected, then actual):"
    diff <(od -c "$name.expected") <(od -c "$name.terminal") | head -20
  fi
  case "$pipe_holds" in
    -) ;;
    raw) cmp -s "$name.expected" "$name.pipe" && complain "$name: the pipe received no control byte of the content" ;;
    *) cmp -s "$pipe_holds" "$name.pipe" || complain "$name: the pipe did not receive the report byte for byte" ;;
  esac
}

# sivrak: every decoded field; to a pipe exactly the report of the
# end-to-end case, which goes to a file.
fields_case="$cases/sivrak/control_bytes_in_fields"
"$bin/mkobj" "$fields_case/input/fields.obj.rec" fields.obj || exit 2
check sivrak 1 "$fields_case/stdout" "$bin/sivrak" fields.obj

# A library whose module exports a name and holds an ENV? | ARC? string
# that a terminal obeys: sivrak --library shows its records' views, orvex
# --list its symbol names (as dots everywhere).
cat > evil.obj.rec <<'REC'
83: 20 "201203154512" 00*17 00 00 01 40 00 00 #"EVIL" #"ENV=\x1b]0;owned\x07" 00 00
14: 00 00 00 00 00 01 40 #"\x1b]0;owned\x07\x1b[2J"
REC
"$bin/mkobj" evil.obj.rec evil.obj || exit 2
"$bin/orvex" evil.lib evil.obj 2>/dev/null || { echo "FAIL: orvex did not build evil.lib"; exit 1; }
check library 1 raw "$bin/sivrak" --library evil.lib
check list 1 - "$bin/orvex" --list evil.lib

# orvex: a name from a subcommand file in a message on standard error.
printf 'output evil.lib\ninput \033]0;owned\007.obj\n' > evil.txt
check subcommand 2 raw "$bin/orvex" -sub=evil.txt
# The same for the library's own name, when a text file stands there.
printf 'not a library' > $'\033]0;owned\007.lib'
printf 'output \033]0;owned\007.lib\ninput evil.obj\n' > evil_output.txt
check subcommand_library 2 raw "$bin/orvex" -sub=evil_output.txt

# orvex --print writes no object file to a terminal: it refuses before the
# first byte, with its message on standard error, and to a pipe it writes
# the module's bytes, control bytes and all.
on_terminal 1 "$bin/orvex" --print evil.lib EVIL > print.terminal
status=$?
[ "$status" = 1 ] && [ ! -s print.terminal ] || complain "print: exit status $status on a terminal, $(wc -c < print.terminal) bytes there"
SHELL=$(command -v bash) script -qec "exec $(printf '%q ' "$bin/orvex" --print evil.lib EVIL) 2>print.err" /dev/null < /dev/null > /dev/null
[ "$(cat print.err)" = "standard output is a terminal: send orvex --print to a file or a pipe; nothing was written." ] \
  || complain "print: said $(cat print.err)"
on_pipe 1 "$bin/orvex" --print evil.lib EVIL > print.pipe || complain "print: failed on a pipe"
cmp -s print.pipe evil.obj || complain "print: the pipe did not receive evil.obj byte for byte"

exit $failed
