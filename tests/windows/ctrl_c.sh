#!/usr/bin/env bash
# Ctrl+C during orvex.exe --extract (Wine turns SIGINT of its process into
# the console's Ctrl+C event, on a thread of its own) ends the run with the
# status of Ctrl+C (0xC000013A, seen here as its low byte, 58), never 0,
# and leaves no MODULE.obj.orvex-XXXXXX beside the extracted files, no
# temporary file in TMP and no extracted file cut short. Each run is
# interrupted once it has written 1, 60 or 140 of its 200 modules.
#
#   ctrl_c.sh LINUX_BIN_DIR WINDOWS_BIN_DIR
# TOOL_RUNNER (split at spaces) runs orvex.exe and ends in exec of it, so
# that the background job's process is the Windows program's.
set -u
linux_bin=$(cd "$1" && pwd)
windows_bin=$(cd "$2" && pwd)
read -r -a runner <<< "${TOOL_RUNNER:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
cd "$work" || exit 2
mkdir objects tmp
for i in $(seq -w 1 200); do
  printf '83: B0 "201203170930" 00*9 00 00 03 00 00 00 #"MOD%s" 00\n14: 00 00 00 00 00 00 00 #"entry%s"\n06: 11*250\n06: 22*250\n06: 33*250\n' \
    "$i" "$i" > m.rec
  "$linux_bin/mkobj" m.rec "objects/MOD$i.obj" || { echo "mkobj failed"; exit 2; }
done
"$linux_bin/orvex" big.lib objects/MOD*.obj 2>/dev/null || { echo "cannot build big.lib"; exit 2; }
temporary=$("${runner[@]}" winepath -w "$work/tmp" 2>/dev/null | tr -d '\r')
[ -n "$temporary" ] || { echo "winepath gave no name for the temporary folder"; exit 2; }

interrupted=0
for written in 1 60 140; do
  rm -rf out && mkdir out && cd out || exit 2
  TMP=$temporary "${runner[@]}" "$windows_bin/orvex.exe" --extract ../big.lib > /dev/null 2>&1 &
  run=$!
  for _ in $(seq 2000); do
    [ "$(ls | grep -c '^MOD[0-9]*\.obj$')" -ge "$written" ] && break
    kill -0 "$run" 2>/dev/null || break
    sleep 0.005
  done
  kill -INT "$run" 2>/dev/null
  wait "$run"
  status=$?
  count=$(ls | grep -c '^MOD[0-9]*\.obj$')
  if [ "$status" = 0 ] && [ "$count" = 200 ]; then
    : # done before Ctrl+C came
  elif [ "$status" = 58 ]; then
    interrupted=$((interrupted + 1))
  else
    fail "after $written modules: exit status $status with $count of 200 modules extracted"
  fi
  left=$(ls | grep -v '^MOD[0-9]*\.obj$')
  [ -z "$left" ] || fail "after $written modules: left: $left"
  for module in MOD*.obj; do
    [ -e "$module" ] || continue
    cmp -s "$module" "../objects/$module" || fail "after $written modules: $module is not whole"
  done
  cd .. || exit 2
  [ -z "$(ls -A tmp)" ] || fail "after $written modules: left in TMP: $(ls -A tmp)"
  rm -rf tmp/*
done
if [ $failed -eq 0 ] && [ $interrupted -eq 0 ]; then
  echo "SKIPPED: every extraction ended before Ctrl+C reached it"
  exit 77
fi
exit $failed
