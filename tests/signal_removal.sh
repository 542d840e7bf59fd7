#!/usr/bin/env bash
# A file registered with remove_on_signal is gone after SIGTERM ends the
# process, even while it is still open; one taken back with
# forget_on_signal stays. A file being replaced through orvex's replacing
# routine is removed by SIGTERM and the old file stays (the signals that
# the routine holds while it makes the file are let through again). Where
# there is SIGHUP, a process that inherits it ignored keeps ignoring it
# while it replaces a file, and finishes. The process ends as SIGTERM ends
# it there (ENDED_STATUS: 143 from bash for a POSIX signal, 3 on Windows).
# A file of a long path is removed too: LONG_PATH bytes, the test's folder
# included, or path-max for one byte short of the system's PATH_MAX.
#
#   signal_removal.sh SIGNAL_PROBE ENDED_STATUS with-sighup|without-sighup LONG_PATH
# TOOL_RUNNER (split at spaces) runs the probe (Wine for a Windows build).
set -u
probe=$1
ended_status=$2
sighup=$3
long_path=$4
read -r -a runner <<< "${TOOL_RUNNER:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
cd "$work" || exit 2
# mode | what the file holds before (- for nothing) | what it holds after (- for nothing) | exit status
runs=(
  "remove|-|-|$ended_status"
  "forget|-|partial|$ended_status"
  "replace|old|old|$ended_status"
)
[ "$sighup" = with-sighup ] && runs+=("replace-hup|old|partial and whole|0")
for run in "${runs[@]}"; do
  IFS='|' read -r mode before after want_status <<< "$run"
  file="probe_$mode.lib"
  [ "$before" = - ] || printf '%s' "$before" > "$file"
  if [ "$mode" = replace-hup ]; then
    (trap '' HUP; exec "${runner[@]}" "$probe" "$file" "$mode") 2> probe.err
  else
    "${runner[@]}" "$probe" "$file" "$mode" 2> probe.err
  fi
  status=$?
  [ "$status" = "$want_status" ] ||
    { echo "FAIL: $mode: exit status $status, expected $want_status: $(cat probe.err)"; failed=1; }
  if [ "$after" = - ] && [ -e "$file" ]; then
    echo "FAIL: $mode: the file is still there"; failed=1
  elif [ "$after" != - ] && [ "$(cat "$file" 2>/dev/null)" != "$after" ]; then
    echo "FAIL: $mode: the file holds '$(cat "$file" 2>/dev/null)', expected '$after'"; failed=1
  fi
  left=$(compgen -G "$file.orvex-*") && { echo "FAIL: $mode: left $left"; failed=1; }
done

# A long path is registered whole.
if [ "$long_path" = path-max ]; then
  long_path=$(getconf PATH_MAX . 2>/dev/null) || long_path=4096
  long_path=$((long_path - 1))
fi
relative_length=$((long_path - ${#PWD} - 1))
printf -v part '%200s' ''
part=${part// /d}
folders=""
while [ $((relative_length - ${#folders})) -gt 250 ]; do folders+="$part/"; done
printf -v leaf '%*s' $((relative_length - ${#folders} - 4)) ''
long_file="$folders${leaf// /l}.lib"
if mkdir -p "$folders" 2>/dev/null; then
  "${runner[@]}" "$probe" "$long_file" remove 2> probe.err
  status=$?
  [ "$status" = "$ended_status" ] ||
    { echo "FAIL: a path of $((${#PWD} + 1 + ${#long_file})) bytes: exit status $status: $(cut -c1-100 probe.err)"; failed=1; }
  [ -e "$long_file" ] && { echo "FAIL: a path of $((${#PWD} + 1 + ${#long_file})) bytes is still there"; failed=1; }
else
  echo "note: no folders of $relative_length bytes here; the longest path is not tried"
fi
exit $failed
