#!/usr/bin/env bash
# Runs one end-to-end case and compares what the tool did with what the case
# expects, byte for byte.
#
#   run_case.sh BIN_DIR CASE_DIR
#
# A case is a folder:
#   cmd        the command line, one argument per line; the first is the tool
#   input/     copied into an empty work folder; every NAME.rec in it is
#              built with mkobj into NAME
#   setup.sh   optional; run in the work folder after input/ (MKOBJ is set)
#   stdout     expected standard output (no file: expect none)
#   stdout.diff  instead of stdout: the expected standard output as it
#              differs from another case's, in the form of diff -u; its first
#              line names that case's stdout from this folder
#              (--- ../OTHER/stdout). The whole output is compared: diff -u of
#              that file and the output must give these lines, the two header
#              lines aside, so a change outside the hunks fails too
#   stdout_to  optional; a path (e.g. /dev/full) that standard output goes to
#              instead of being captured; stdout is then not compared
#   stderr     expected standard error (no file: expect none)
#   status     expected exit status (no file: 0)
#   expect/    NAME.rec: the file NAME must exist with exactly these bytes;
#              NAME (any other file): must exist with exactly these bytes
#   absent     names, one per line, that must not exist after the run
#
# For tools built for another system (Windows, run under Wine):
#   TOOL_RUNNER  a command, split at spaces, that runs the tool (the Wine
#                wrapper); unset: the tool runs directly
#   TOOL_SUFFIX  added to the tool's name (.exe)
#   TEXT_CRLF=1  standard output and error are that system's text streams:
#                each CR LF in them counts as LF; every other byte, and
#                every file, is still compared exactly
#   MKOBJ        the mkobj that builds the inputs (default BIN_DIR/mkobj)
set -u
bin_dir=$(cd "$1" && pwd)
case_dir=$(cd "$2" && pwd)
export MKOBJ="${MKOBJ:-$bin_dir/mkobj}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
complain() { echo "FAIL: $*"; failed=1; }

if [ -d "$case_dir/input" ]; then
  cp -R "$case_dir/input/." "$work/"
  for rec in "$work"/*.rec; do
    [ -e "$rec" ] || continue
    "$MKOBJ" "$rec" "${rec%.rec}" || exit 2
    rm -f "$rec"
  done
fi
cd "$work" || exit 2
if [ -f "$case_dir/setup.sh" ]; then
  bash "$case_dir/setup.sh" || { echo "setup.sh failed"; exit 2; }
fi

args=()
while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$case_dir/cmd"
tool="$bin_dir/${args[0]}${TOOL_SUFFIX:-}"
read -r -a runner <<< "${TOOL_RUNNER:-}"
stdout_path="$work/.stdout"
[ -f "$case_dir/stdout_to" ] && stdout_path=$(head -n 1 "$case_dir/stdout_to")
"${runner[@]}" "$tool" "${args[@]:1}" > "$stdout_path" 2> "$work/.stderr" < /dev/null
status=$?
if [ "${TEXT_CRLF:-0}" = 1 ]; then
  for stream in .stdout .stderr; do
    [ -f "$work/$stream" ] || continue
    perl -pe 's/\r\n/\n/' "$work/$stream" > "$work/$stream.lf" && mv "$work/$stream.lf" "$work/$stream"
  done
fi

expected_status=0
[ -f "$case_dir/status" ] && expected_status=$(tr -d '[:space:]' < "$case_dir/status")
[ "$status" = "$expected_status" ] || complain "exit status $status, expected $expected_status"

# Given the other case's stdout, the lines of diff -u (which keep every line
# outside them as it was) determine the output whole: the output is the
# expected one exactly when diff -u gives the stored lines.
compare_stdout_diff() {
  local stored="$case_dir/stdout.diff" first base
  first=$(head -n 1 "$stored")
  base=${first#--- }
  base=${base%%$'\t'*}
  if [ "$first" = "$base" ] || [ ! -f "$case_dir/$base" ]; then
    complain "stdout.diff: its first line must name another case's stdout that exists (--- ../OTHER/stdout), not: $first"
    return
  fi
  [ -f "$case_dir/stdout" ] && complain "stdout and stdout.diff: a case has only one of them"
  LC_ALL=C diff -a -u "$case_dir/$base" "$work/.stdout" | tail -n +3 > "$work/.stdout.diff"
  if ! tail -n +3 "$stored" | cmp -s - "$work/.stdout.diff"; then
    complain "stdout differs from $base otherwise than stdout.diff says (stored diff, then actual):"
    diff <(tail -n +3 "$stored") "$work/.stdout.diff" | head -40
  fi
}

streams="stdout stderr"
[ -f "$case_dir/stdout_to" ] && streams="stderr"
for stream in $streams; do
  if [ "$stream" = stdout ] && [ -f "$case_dir/stdout.diff" ]; then
    compare_stdout_diff
    continue
  fi
  expected="$case_dir/$stream"
  [ -f "$expected" ] || expected=/dev/null
  if ! cmp -s "$expected" "$work/.$stream"; then
    complain "$stream differs (expected, then actual):"
    diff <(od -c "$expected") <(od -c "$work/.$stream") | head -40
  fi
done

if [ -d "$case_dir/expect" ]; then
  for want in "$case_dir"/expect/*; do
    [ -e "$want" ] || continue
    name=$(basename "$want")
    if [ "${name%.rec}" != "$name" ]; then
      name=${name%.rec}
      "$MKOBJ" "$want" "$work/.expected" || exit 2
      want="$work/.expected"
    fi
    if [ ! -f "$work/$name" ]; then
      complain "$name was not written"
    elif ! cmp -s "$want" "$work/$name"; then
      complain "$name differs (expected, then actual):"
      diff <(od -An -tx1 -v "$want") <(od -An -tx1 -v "$work/$name") | head -40
    fi
  done
fi

if [ -f "$case_dir/absent" ]; then
  while IFS= read -r name || [ -n "$name" ]; do
    [ -z "$name" ] && continue
    [ -e "$work/$name" ] && complain "$name exists, but must not"
  done < "$case_dir/absent"
fi

exit $failed
