#!/usr/bin/env bash
# sivrak.exe on a console shows the control bytes of a file's content as
# dots. Wine makes a console of a Linux terminal, here a pseudo-terminal of
# script(1) (util-linux), and writes that console's text with sequences of
# its own (cursor on and off, erase to the line's end), CR LF and tabs
# expanded; so the check is on the content, not on every byte: the export
# name arrives as dots, and no ESC reaches the terminal but Wine's own.
#
#   console_control_bytes.sh WINDOWS_BIN_DIR MKOBJ CASES_DIR
# TOOL_RUNNER (split at spaces) runs a Windows program.
set -u
windows_bin=$(cd "$1" && pwd)
mkobj=$2
cases=$(cd "$3" && pwd)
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
"$mkobj" "$cases/sivrak/control_bytes_in_fields/input/fields.obj.rec" fields.obj || exit 2

SHELL=$(command -v bash) script -qec \
  "stty -opost; exec ${TOOL_RUNNER:-} $(printf '%q' "$windows_bin/sivrak.exe") fields.obj 2>/dev/null" \
  /dev/null < /dev/null > console
status=$?
[ "$status" = 0 ] || complain "exit status $status"
LC_ALL=C grep -aq 'EXPORT #0 *\.\]0;owned\.\.\[2J' console || complain "the export name did not arrive as dots"
LC_ALL=C grep -aq 'PROGRAM name     = \.\]0;owned\.' console || complain "the program name did not arrive as dots"
foreign=$(LC_ALL=C grep -ao $'\e[^\e]\\{0,8\\}' console | LC_ALL=C grep -av $'^\e\\[?25[hl]\\|^\e\\[K' | head -3)
[ -z "$foreign" ] && LC_ALL=C grep -q $'\a' console && foreign=BEL
[ -z "$foreign" ] || { complain "control bytes of the file reached the console:"; printf '%s\n' "$foreign" | od -c | head; }
exit $failed
