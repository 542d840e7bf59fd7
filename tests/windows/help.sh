#!/usr/bin/env bash
# orvex.exe and sivrak.exe answer /? as --help (exit status 0, never taken
# for a wildcard), lay the help out in lines of at most 79 columns (a tab
# to the next multiple of 8), and name the manual pages in the folder doc
# beside the executable, wherever the tool is run from.
#
#   help.sh WINDOWS_BIN_DIR
# TOOL_RUNNER (split at spaces) runs a Windows program.
set -u
windows_bin=$(cd "$1" && pwd)
read -r -a runner <<< "${TOOL_RUNNER:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
cd "$work" || exit 2
folder=$("${runner[@]}" winepath -w "$windows_bin" 2>/dev/null | tr -d '\r')
[ -n "$folder" ] || { echo "winepath gave no name for $windows_bin"; exit 2; }

# tool|its manual pages
for entry in "orvex|orvex.1.txt orvex-formats.5.txt" "sivrak|sivrak.1.txt"; do
  IFS='|' read -r tool pages <<< "$entry"
  "${runner[@]}" "$windows_bin/$tool.exe" --help > help.out 2> help.err
  status=$?
  [ "$status" = 0 ] && [ ! -s help.err ] || fail "$tool --help: exit status $status, $(cat help.err)"
  "${runner[@]}" "$windows_bin/$tool.exe" '/?' > question.out 2> question.err
  status=$?
  [ "$status" = 0 ] && [ ! -s question.err ] && cmp -s question.out help.out ||
    fail "$tool /?: exit status $status, not the help: $(head -c 300 question.out) $(cat question.err)"
  text=$(perl -pe 's/\r\n/\n/' help.out)
  grep -q "^$tool: " <<< "$text" || fail "$tool --help: $(head -3 <<< "$text")"
  wide=$(expand -t 8 <<< "$text" | awk 'length > 79')
  [ -z "$wide" ] || fail "$tool --help: lines wider than 79 columns:
$wide"
  for page in $pages; do
    grep -q -F "$folder\\doc\\$page" <<< "$text" || fail "$tool --help does not name $folder\\doc\\$page:
$(tail -4 <<< "$text")"
  done
done
exit $failed
