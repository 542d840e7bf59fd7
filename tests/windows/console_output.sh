#!/usr/bin/env bash
# orvex.exe and sivrak.exe under Wine on a console (a pseudo-terminal made
# by script(1), which Wine turns into a console): non-ASCII names read as
# the characters they spell, a line longer than the console relay's buffer
# included, in the order written across both streams; redirected to a
# file, the same text stays UTF-8 bytes, and both streams into one file
# keep the order written too (standard error unbuffered, as on Linux).
#
#   console_output.sh WINDOWS_BIN_DIR SAMPLES_DIR
# TOOL_RUNNER (split at spaces) runs a Windows program.
set -u
windows_bin=$(cd "$1" && pwd)
samples=$(cd "$2" && pwd)
read -r -a runner <<< "${TOOL_RUNNER:-}"
command -v script >/dev/null 2>&1 || { echo "SKIP: script(1) of util-linux is not installed"; exit 77; }
# A machine without a pseudo-terminal (a chroot with no /dev/pts) cannot
# run this at all: that is no failure of the tools.
script -qec true /dev/null < /dev/null > /dev/null 2>&1 ||
  { echo "SKIPPED: no pseudo-terminal can be made here (mount devpts on /dev/pts to run this test)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
cp "$samples/crc.obj" "模块.obj"
failed=0
complain() { echo "FAIL: $*"; failed=1; }

# on_console PROGRAM ARGUMENT...: what the console shows, as lines of text:
# Wine's console draws with terminal sequences (cursor shown and hidden,
# a line's end erased, a run of spaces skipped over, a row drawn again
# after a carriage return), which are undone here.
on_console() {
  local command
  printf -v command '%q ' "${runner[@]}" "$windows_bin/$1" "${@:2}"
  script -qec "$command" /dev/null < /dev/null |
    perl -pe 's/\e\[\?25[lh]//g; s/\e\[K//g; s/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\r+\n/\n/; s/^.*\r//'
}
expect_line() {  # expect_line WHAT NUMBER TEXT FILE
  [ "$(sed -n "$2p" "$4")" = "$3" ] || complain "$1: line $2 is '$(sed -n "$2p" "$4")', expected '$3'"
}

on_console orvex.exe lib.lib absent_模块.obj > orvex.txt
expect_line "orvex, message on the console" 3 "can't open absent_模块.obj." orvex.txt

on_console sivrak.exe 模块.obj > sivrak.txt
expect_line "sivrak, report on the console" 1 "Sivrak" sivrak.txt
expect_line "sivrak, banner on the console" 2 "object module file inspector" sivrak.txt
expect_line "sivrak, report on the console" 4 "OBJ file -> 模块.obj" sivrak.txt

# 1500 signs of 3 bytes: the line is cut into pieces on its way, never
# inside a sign. The console wraps it into rows; joined, they are the line.
long=$(printf '模%.0s' $(seq 1 1500))
on_console orvex.exe lib.lib "x$long.obj" | tr -d '\n' > long.txt
grep -qF "can't open x$long.obj." long.txt || complain "a line of 4512 bytes on the console: $(head -c 300 long.txt)"

"${runner[@]}" "$windows_bin/orvex.exe" lib.lib absent_模块.obj 2> redirected.txt
printf "Orvex object module library builder\r\n\r\ncan't open absent_模块.obj.\r\n" | cmp -s - redirected.txt ||
  complain "redirected to a file, the bytes changed: $(od -c redirected.txt | head -5)"
"${runner[@]}" "$windows_bin/sivrak.exe" 模块.obj > both.txt 2>&1
perl -pi -e 's/\r\n/\n/' both.txt
expect_line "sivrak 2>&1 into a file" 1 "Sivrak" both.txt
expect_line "sivrak 2>&1 into a file" 2 "object module file inspector" both.txt
expect_line "sivrak 2>&1 into a file" 4 "OBJ file -> 模块.obj" both.txt
[ $failed -eq 0 ] && echo "console: names shown whole, in order; a file: UTF-8 bytes, in order"
exit $failed
