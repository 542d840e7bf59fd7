#!/usr/bin/env bash
# A library that another program holds open without sharing it cannot be
# read: orvex.exe says "can't open" for it, in a build as in --add and
# --list, and leaves it as it is, instead of taking it for a file that is
# no library.
#
#   held_library.sh WINDOWS_BIN_DIR SAMPLES_DIR
# TOOL_RUNNER (split at spaces) runs a Windows program; hold_file.exe is in
# WINDOWS_BIN_DIR.
set -u
windows_bin=$(cd "$1" && pwd)
samples=$(cd "$2" && pwd)
read -r -a runner <<< "${TOOL_RUNNER:-}"
work=$(mktemp -d)
holder=
trap 'touch "$work/release"; [ -n "$holder" ] && wait "$holder"; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
cd "$work" || exit 2
cp "$samples/blink.obj" "$samples/uart.obj" .
"${runner[@]}" "$windows_bin/orvex.exe" lib.lib blink.obj 2>/dev/null || { echo "cannot build lib.lib"; exit 2; }
cp lib.lib before.lib

"${runner[@]}" "$windows_bin/hold_file.exe" lib.lib release > held.txt &
holder=$!
for _ in $(seq 200); do
  grep -q held held.txt 2>/dev/null && break
  kill -0 "$holder" 2>/dev/null || break
  sleep 0.05
done
grep -q held held.txt || { echo "hold_file.exe could not hold lib.lib"; exit 2; }

banner='Orvex object module library builder'
# arguments|standard error
cases=(
  "lib.lib uart.obj|$banner

can't open lib.lib; it is not overwritten."
  "--add lib.lib uart.obj|can't open lib.lib: Permission denied"
  "--list lib.lib|can't open lib.lib: Permission denied"
)
for entry in "${cases[@]}"; do
  arguments=${entry%%|*}
  expected=${entry#*|}
  read -r -a words <<< "$arguments"
  "${runner[@]}" "$windows_bin/orvex.exe" "${words[@]}" > /dev/null 2> stderr.txt
  status=$?
  actual=$(perl -pe 's/\r\n/\n/' stderr.txt)
  [ "$status" = 1 ] && [ "$actual" = "$expected" ] ||
    fail "orvex $arguments: exit status $status, standard error:
$actual"
done
touch release
wait "$holder"
holder=
cmp -s lib.lib before.lib || fail "lib.lib changed"
left=$(ls -A | grep -v -x -e blink.obj -e uart.obj -e lib.lib -e before.lib -e held.txt -e stderr.txt -e release)
[ -z "$left" ] || fail "files left: $left"
exit $failed
