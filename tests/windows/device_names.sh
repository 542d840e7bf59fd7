#!/usr/bin/env bash
# orvex.exe refuses a library name that Windows takes for a device (any
# case, any extension, spaces and dots at the end, in a folder too) with
# "can't create NAME" and exit status 1, instead of writing the library
# into the device and reporting success; NUL itself stays the null device.
# So it refuses a name with a colon after the drive's, which Windows takes
# for a stream of another file (x.lib:stream, ab:c.lib); C:aux.lib is a
# name on drive C.
#
#   device_names.sh WINDOWS_BIN_DIR SAMPLES_DIR
# TOOL_RUNNER (split at spaces) runs orvex.exe.
set -u
windows_bin=$(cd "$1" && pwd)
samples=$(cd "$2" && pwd)
read -r -a runner <<< "${TOOL_RUNNER:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$samples/blink.obj" "$work/"
mkdir "$work/out"
cd "$work" || exit 2
failed=0
banner='Orvex object module library builder'

# name|exit status|standard error after the banner ("" for none)
cases=(
  "nul.lib|1|can't create nul.lib"
  "aux|1|can't create aux"
  "Com1.LiB. .|1|can't create Com1.LiB. ."
  "lpt9 |1|can't create lpt9 "
  "out\\con.txt|1|can't create out\\con.txt"
  "out/prn.lib|1|can't create out/prn.lib"
  "C:aux.lib|1|can't create C:aux.lib"
  "com$(printf '\xc2\xb9').lib|1|can't create com$(printf '\xc2\xb9').lib"
  "x.lib:stream|1|can't create x.lib:stream"
  "ab:c.lib|1|can't create ab:c.lib"
  "out\\x.lib:s:\$DATA|1|can't create out\\x.lib:s:\$DATA"
  "NUL|0|"
  "nul|0|"
  "nul_.lib|0|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name expected_status message <<< "$entry"
  "${runner[@]}" "$windows_bin/orvex.exe" "$name" blink.obj > /dev/null 2> stderr.txt
  status=$?
  expected=$banner
  [ -n "$message" ] && expected=$(printf '%s\n%s' "$banner" "$message")
  actual=$(perl -pe 's/\r\n/\n/' stderr.txt)
  if [ "$status" != "$expected_status" ] || [ "$actual" != "$expected" ]; then
    echo "FAIL: '$name': exit status $status (expected $expected_status), standard error:"
    printf '%s\n' "$actual"
    failed=1
  fi
done
# Only nul_.lib is a file; nothing else was made anywhere (Wine would
# make a file of a name with a colon).
left=$(ls -A . out | grep -v -x -e blink.obj -e stderr.txt -e nul_.lib -e out -e '.:' -e 'out:' -e '')
[ -z "$left" ] || { echo "FAIL: files made: $left"; failed=1; }
[ -s nul_.lib ] || { echo "FAIL: nul_.lib, a plain name, was not written"; failed=1; }
[ $failed -eq 0 ] && echo "${#cases[@]} names: devices and streams refused, NUL and a plain name written"
exit $failed
