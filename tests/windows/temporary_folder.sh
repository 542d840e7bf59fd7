#!/usr/bin/env bash
# orvex.exe keeps its temporary files in the user's temporary folder (TMP),
# never in the drive's root or the current folder, and they are gone when
# it ends: with TMP naming a missing folder it cannot make them and says
# so; with TMP naming an empty folder, one whose name is longer than 260
# characters too, it builds the library and leaves that folder empty.
#
#   temporary_folder.sh WINDOWS_BIN_DIR SAMPLES_DIR
# TOOL_RUNNER (split at spaces) runs a Windows program; cmd sets TMP for it.
set -u
windows_bin=$(cd "$1" && pwd)
samples=$(cd "$2" && pwd)
read -r -a runner <<< "${TOOL_RUNNER:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
complain() { echo "FAIL: $*"; failed=1; }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }  # Wine's drive Z: is the Linux root
cp "$samples"/*.obj "$work/"
mkdir "$work/temporary"
cd "$work" || exit 2
orvex=$(windows_path "$windows_bin/orvex.exe")

with_tmp() {  # with_tmp FOLDER LIBRARY: orvex.exe LIBRARY *.obj with TMP and TEMP set to FOLDER
  "${runner[@]}" cmd /c "set TMP=$1&& set TEMP=$1&& $orvex $2 blink.obj crc.obj timer.obj uart.obj" 2> .stderr
}

with_tmp "$(windows_path "$work/missing")" missing.lib
status=$?
[ $status -eq 1 ] || complain "TMP missing: exit status $status, expected 1"
grep -q "^can't create temporaly file\." .stderr || complain "TMP missing: no message of the temporary file: $(cat .stderr)"
[ -e missing.lib ] && complain "TMP missing: missing.lib was written"

with_tmp "$(windows_path "$work/temporary")" made.lib
status=$?
[ $status -eq 0 ] || complain "TMP empty folder: exit status $status: $(cat .stderr)"
[ -s made.lib ] || complain "TMP empty folder: no library"
left=$(ls -A temporary)
[ -z "$left" ] || complain "temporary files left in TMP: $left"

long=temporary/$(printf 'a%.0s' $(seq 1 100))/$(printf 'b%.0s' $(seq 1 100))/$(printf 'c%.0s' $(seq 1 100))
mkdir -p "$long"
long_windows=$(windows_path "$work/$long")
[ ${#long_windows} -gt 260 ] || complain "the long folder's name has only ${#long_windows} characters"
with_tmp "$long_windows" long.lib
status=$?
[ $status -eq 0 ] || complain "TMP of ${#long_windows} characters: exit status $status: $(cat .stderr)"
cmp -s long.lib made.lib || complain "TMP of ${#long_windows} characters: not the same library"
left=$(ls -A "$long")
[ -z "$left" ] || complain "temporary files left in the long TMP: $left"
exit $failed
