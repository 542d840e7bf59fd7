#!/bin/sh
# Runs a Windows program under Wine, with no display and no Wine chatter, in
# a Wine prefix private to one build folder (made on first use).
#
#   wine_run.sh PREFIX [--text] PROGRAM [ARGUMENT ...]
#   wine_run.sh PREFIX --start-server | --stop-server
#
# --text turns the CR LF of the program's standard output into LF, for
# readers of Linux text (GoogleTest's list of tests); without it every byte
# is passed on as it is. The exit status is the program's.
#
# A Wine server that is ending when the next program starts can make that
# program fail without a word, so a test run starts one server first, kept
# for two minutes after its last program (--start-server), and ends it when
# it is done (--stop-server).
prefix=$1; shift
text=0
if [ "${1:-}" = --text ]; then text=1; shift; fi
unset DISPLAY WAYLAND_DISPLAY
# Wine turns Windows names into Linux ones in the locale's encoding: UTF-8,
# or a non-ASCII name could not be made at all (the C locale has no é).
export LC_ALL=C.UTF-8
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ "${1:-}" = --stop-server ]; then
  [ -d "$prefix" ] && { wineserver -k; wineserver -w; } 2>/dev/null
  exit 0
fi
if [ ! -f "$prefix/system.reg" ]; then
  # One process makes the prefix; the others wait for it.
  mkdir -p "$prefix"
  (
    flock 9
    [ -f "$prefix/system.reg" ] || { wine wineboot --init && wineserver -w; } >/dev/null 2>&1
  ) 9>"$prefix.lock"
fi
# The server, and the processes of Wine's own that its first program
# starts, go on in the background: none of them may hold the caller's
# output open (CTest or a pipe would wait for them).
if [ "${1:-}" = --start-server ]; then
  # (A server of this prefix that runs already says so and stays.)
  wineserver -p120 </dev/null >/dev/null 2>&1
  exec wine cmd /c exit 0 </dev/null >/dev/null 2>&1
fi
if [ $text = 1 ]; then
  status_file=$(mktemp)
  { wine "$@"; echo $? > "$status_file"; } | perl -pe 's/\r\n/\n/'
  status=$(cat "$status_file"); rm -f "$status_file"
  exit "$status"
fi
exec wine "$@"
