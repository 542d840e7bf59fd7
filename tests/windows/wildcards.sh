#!/usr/bin/env bash
# orvex.exe and sivrak.exe expand * and ? as a POSIX shell does: against
# the long name only (never an 8.3 short name such as UART~1.OBJ, which
# *.obj would match for uart.obj_old), in any case, a name that begins
# with a dot only for a pattern that begins with one; a wildcard in quotes
# (from a batch file, as cmd passes the command line on) is taken as
# written, a quoted folder part before an unquoted wildcard is not.
#
#   wildcards.sh LINUX_BIN_DIR WINDOWS_BIN_DIR
# TOOL_RUNNER (split at spaces) runs a Windows program.
set -u
linux_bin=$(cd "$1" && pwd)
windows_bin=$(cd "$2" && pwd)
read -r -a runner <<< "${TOOL_RUNNER:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
cd "$work" || exit 2

# An object file whose module is named NAME.
object() {  # object FILE NAME
  printf '83: B0 "201203170930" 00*9 00 00 03 00 00 00 #"%s" 00\n14: 00 00 00 00 00 00 00 #"%s_entry"\n' "$2" "$2" \
    > obj.rec && "$linux_bin/mkobj" obj.rec "$1" && rm obj.rec || { echo "mkobj failed"; exit 2; }
}
mkdir in "my dir"
object in/a.obj A
object in/Caps.OBJ C
object in/uart.obj_old O
object "in/uart.obj~" T
object in/blink.object K
object in/.hidden.obj H
object in/foo.objx X
object "my dir/d.obj" D
object "my dir/e.obj" E
object star.obj STAR
# A module whose name holds the wildcard, and a file that the same
# pattern would match.
object star_obj 'WILD*'
"$linux_bin/orvex" w.lib star_obj 2>/dev/null || { echo "cannot build w.lib"; exit 2; }
touch WILD_file

# The modules of a library, in its order.
modules_of() {  # modules_of LIB
  "$linux_bin/orvex" --list "$1" 2>/dev/null | awk -F'\t' '$1 == "module" { printf "%s%s", sep, $5; sep = " " }'
}

# pattern|the library's modules built from it, in the library's order
# (by name; "" when the pattern matches nothing)
cases=(
  "in\\*.obj|A C"
  "in/*.obj|A C"
  "in\\*.OBJ|A C"
  "in\\?.obj|A"
  "in\\*.obj*|A C K O T X"
  "in\\.*.obj|H"
  "in\\.*|H"
  "in\\f*.obj|"
  "in\\uart.ob?|"
)
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r pattern expected <<< "$entry"
  n=$((n + 1))
  rm -f "lib$n.lib"
  "${runner[@]}" "$windows_bin/orvex.exe" "lib$n.lib" "$pattern" > /dev/null 2> stderr.txt
  status=$?
  if [ -z "$expected" ]; then
    # Kept as written: the usual "can't open".
    grep -q -F "can't open $pattern." stderr.txt && [ "$status" = 1 ] && [ ! -e "lib$n.lib" ] ||
      fail "'$pattern' matched something: exit status $status, $(cat stderr.txt)"
  else
    actual=$(modules_of "lib$n.lib")
    [ "$status" = 0 ] && [ "$actual" = "$expected" ] ||
      fail "'$pattern': modules '$actual' (expected '$expected'), exit status $status, $(cat stderr.txt)"
  fi
done

# sivrak.exe takes the one long name that matches, not foo.objx.
"${runner[@]}" "$windows_bin/sivrak.exe" 'in\f*.obj' > sivrak.out 2> sivrak.err
status=$?
[ "$status" = 1 ] && grep -q -F "can't open in\\f*.obj" sivrak.err ||
  fail "sivrak.exe in\\f*.obj: exit status $status, $(head -c 300 sivrak.out) $(cat sivrak.err)"

# Quotes, as cmd hands a batch file's command line on.
orvex=$("${runner[@]}" winepath -w "$windows_bin/orvex.exe" 2>/dev/null | tr -d '\r')
[ -n "$orvex" ] || { echo "winepath gave no name for orvex.exe"; exit 2; }
printf '@echo off\r\n"%s" --print w.lib "WILD*" > printed.obj 2> print.err\r\necho %%ERRORLEVEL%% > print.status\r\n"%s" quoted.lib "my dir"\\*.obj 2> quoted.err\r\n"%s" star.lib "st"ar.obj "*.obj" 2> star.err\r\n' \
  "$orvex" "$orvex" "$orvex" > quotes.cmd
"${runner[@]}" cmd /c quotes.cmd > /dev/null 2>&1
"$linux_bin/orvex" --print w.lib 'WILD*' > expected.obj 2>/dev/null
[ "$(tr -d '\r\n ' < print.status)" = 0 ] && cmp -s printed.obj expected.obj ||
  fail "--print w.lib \"WILD*\": exit status $(cat print.status), $(cat print.err)"
actual=$(modules_of quoted.lib)
[ "$actual" = "D E" ] || fail "\"my dir\"\\*.obj: modules '$actual' (expected 'D E'), $(cat quoted.err)"
grep -q -F "can't open *.obj." star.err && [ ! -e star.lib ] ||
  fail "\"*.obj\" was expanded: $(cat star.err)"
[ $failed -eq 0 ] && echo "${#cases[@]} patterns and 3 quoted arguments expanded as a POSIX shell does"
exit $failed
