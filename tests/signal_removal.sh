#!/usr/bin/env bash
# A file registered with remove_on_signal is gone after SIGTERM ends the
# process, even while it is still open; one taken back with
# forget_on_signal stays. The process ends as SIGTERM ends it there
# (ENDED_STATUS: 143 from bash for a POSIX signal, 3 on Windows).
#
#   signal_removal.sh SIGNAL_PROBE ENDED_STATUS
# TOOL_RUNNER (split at spaces) runs the probe (Wine for a Windows build).
set -u
probe=$1
ended_status=$2
read -r -a runner <<< "${TOOL_RUNNER:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
cd "$work" || exit 2
# mode, then whether the file must exist afterwards
for run in "remove absent" "forget present"; do
  read -r mode afterwards <<< "$run"
  "${runner[@]}" "$probe" "partial_$mode.lib" "$mode" 2> probe.err
  status=$?
  [ "$status" = "$ended_status" ] ||
    { echo "FAIL: $mode: exit status $status, expected $ended_status: $(cat probe.err)"; failed=1; }
  if [ "$afterwards" = absent ] && [ -e "partial_$mode.lib" ]; then
    echo "FAIL: $mode: the file is still there"; failed=1
  elif [ "$afterwards" = present ] && [ "$(cat "partial_$mode.lib" 2>/dev/null)" != partial ]; then
    echo "FAIL: $mode: the file is gone or not as written"; failed=1
  fi
done
exit $failed
