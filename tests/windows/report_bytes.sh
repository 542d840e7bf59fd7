#!/usr/bin/env bash
# sivrak.exe written to a file or a pipe gives the bytes of the Linux
# sivrak's report: a field's LF and CR LF stay as they stand (no CR is
# added before them), as do the report's own line ends, for an object
# file, one on standard input, and a library.
#
#   report_bytes.sh LINUX_BIN_DIR WINDOWS_BIN_DIR
# TOOL_RUNNER (split at spaces) runs sivrak.exe.
set -u
linux_bin=$(cd "$1" && pwd)
windows_bin=$(cd "$2" && pwd)
read -r -a runner <<< "${TOOL_RUNNER:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
cd "$work" || exit 2

# The timestamp, the export's name and the source record's texts hold LF,
# CR LF, CR and Ctrl+Z.
cat > lines.obj.rec <<'REC'
83: B0 "201203\n\r\n\r0\x1a" 00*9 00 00 03 00 00 00 #"LINES" 00
14: 00 00 00 00 00 00 00 05 61 0A 0D 0A 62
86: 00 00 00 00 00 00 00 #"s\nc\r\n.c" #"cc\r\x1a\n" "2012031709\n\n"
REC
"$linux_bin/mkobj" lines.obj.rec lines.obj || { echo "mkobj failed"; exit 2; }
"$linux_bin/orvex" lines.lib lines.obj 2>/dev/null || { echo "cannot build the library"; exit 2; }

# what is read|sivrak's arguments
cases=(
  "object file|lines.obj"
  "library|--library lines.lib"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r what arguments <<< "$entry"
  read -r -a words <<< "$arguments"
  "$linux_bin/sivrak" "${words[@]}" > linux.out 2>/dev/null
  grep -q $'\r' linux.out || { echo "the $what's report holds no CR of a field"; exit 2; }
  "${runner[@]}" "$windows_bin/sivrak.exe" "${words[@]}" > to_file.out 2>/dev/null
  cmp -s to_file.out linux.out || fail "$what, into a file: $(cmp to_file.out linux.out 2>&1)"
  "${runner[@]}" "$windows_bin/sivrak.exe" "${words[@]}" 2>/dev/null | cat > to_pipe.out
  cmp -s to_pipe.out linux.out || fail "$what, into a pipe: $(cmp to_pipe.out linux.out 2>&1)"
done
"$linux_bin/sivrak" - < lines.obj > linux.out 2>/dev/null
"${runner[@]}" "$windows_bin/sivrak.exe" - < lines.obj 2>/dev/null | cat > to_pipe.out
cmp -s to_pipe.out linux.out || fail "standard input, into a pipe: $(cmp to_pipe.out linux.out 2>&1)"
exit $failed
