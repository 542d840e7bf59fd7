#!/usr/bin/env bash
# orvex.exe --print (under Wine) writes a module's object file to standard
# output byte for byte, though standard output is a text stream on Windows:
# LF, CR LF and Ctrl+Z in the module come out as they are, into a file and
# into a pipe, as the Linux orvex writes them.
#
#   print_binary.sh LINUX_BIN_DIR WINDOWS_BIN_DIR
# TOOL_RUNNER (split at spaces) runs orvex.exe.
set -u
linux_bin=$(cd "$1" && pwd)
windows_bin=$(cd "$2" && pwd)
read -r -a runner <<< "${TOOL_RUNNER:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
cd "$work" || exit 2

cat > lines.obj.rec <<'REC'
83: B0 "201203170930" 00*9 00 00 03 00 00 00 #"LINES" 00
14: 00 00 00 00 00 00 00 #"lines_entry"
06: 0A 0D 0A 0A 0D 1A 0D 0D 0A 1A 0A
06: 0D*40 0A*40 1A*40
REC
"$linux_bin/mkobj" lines.obj.rec lines.obj && "$linux_bin/orvex" lines.lib lines.obj 2>/dev/null \
  || { echo "cannot build the library"; exit 2; }
"$linux_bin/orvex" --print lines.lib LINES > linux.obj || fail "the Linux orvex: exit status $?"
cmp -s linux.obj lines.obj || fail "the Linux orvex did not print lines.obj"

"${runner[@]}" "$windows_bin/orvex.exe" --print lines.lib LINES > to_file.obj 2> to_file.err
status=$?
[ "$status" = 0 ] && [ ! -s to_file.err ] || fail "into a file: exit status $status, $(cat to_file.err)"
cmp to_file.obj lines.obj || fail "into a file: not the bytes of lines.obj"

"${runner[@]}" "$windows_bin/orvex.exe" --print lines.lib LINES 2> to_pipe.err | cat > to_pipe.obj
status=${PIPESTATUS[0]}
[ "$status" = 0 ] && [ ! -s to_pipe.err ] || fail "into a pipe: exit status $status, $(cat to_pipe.err)"
cmp to_pipe.obj lines.obj || fail "into a pipe: not the bytes of lines.obj"
exit $failed
