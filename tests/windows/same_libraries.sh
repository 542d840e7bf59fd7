#!/usr/bin/env bash
# orvex.exe (under Wine) and the Linux orvex build byte-identical libraries
# from the same inputs: the samples in several orders and subsets, by
# command line and by subcommand file, and 256 objects at once.
#
#   same_libraries.sh LINUX_BIN_DIR WINDOWS_BIN_DIR SAMPLES_DIR
# TOOL_RUNNER (split at spaces) runs orvex.exe.
set -u
linux_bin=$(cd "$1" && pwd)
windows_bin=$(cd "$2" && pwd)
samples=$(cd "$3" && pwd)
read -r -a runner <<< "${TOOL_RUNNER:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
cp "$samples"/*.obj "$work/"
cd "$work" || exit 2
mkdir many
for i in $(seq 1 256); do cp "$(ls ./*.obj | sed -n "$(( (i % 4) + 1 ))p")" "many/m$i.obj"; done
printf 'output sub.lib\r\ninput  uart.obj\r\nINPUT crc.obj\r\n' > list.txt

# name: the arguments after the library's name ("-sub" for the list).
runs=(
  "all: blink.obj crc.obj timer.obj uart.obj"
  "reversed: uart.obj timer.obj crc.obj blink.obj"
  "one: crc.obj"
  "twice: blink.obj blink.obj timer.obj"
  "many: $(printf 'many/m%d.obj ' $(seq 1 256))"
)
both() {  # both LABEL ARGUMENTS...: one library from each orvex
  local label=$1; shift
  "$linux_bin/orvex" "linux_$label.lib" "$@" 2> "linux_$label.err"
  local linux_status=$?
  "${runner[@]}" "$windows_bin/orvex.exe" "windows_$label.lib" "$@" 2> "windows_$label.err"
  local windows_status=$?
  [ $linux_status -eq 0 ] && [ $windows_status -eq 0 ] ||
    { echo "FAIL: $label: exit status $linux_status on Linux, $windows_status under Wine"; failed=1; return; }
  cmp "linux_$label.lib" "windows_$label.lib" ||
    { echo "FAIL: $label: the libraries differ"; failed=1; return; }
  echo "same: $label ($(stat -c %s "linux_$label.lib") bytes)"
}
for run in "${runs[@]}"; do
  label=${run%%:*}
  read -r -a arguments <<< "${run#*: }"
  both "$label" "${arguments[@]}"
done

# The subcommand file names the library itself.
"$linux_bin/orvex" -sub=list.txt 2>/dev/null && mv sub.lib linux_sub.lib
"${runner[@]}" "$windows_bin/orvex.exe" -sub=list.txt 2>/dev/null && mv sub.lib windows_sub.lib
if [ -f linux_sub.lib ] && [ -f windows_sub.lib ] && cmp linux_sub.lib windows_sub.lib; then
  echo "same: sub ($(stat -c %s linux_sub.lib) bytes)"
else
  echo "FAIL: sub: no library, or the libraries differ"; failed=1
fi
exit $failed
