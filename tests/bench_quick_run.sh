#!/usr/bin/env bash
# The benchmark's quick run on this build: every row runs, on small inputs
# with one pair each, and the benchmark's own checks of what each command
# did hold (the library intact, every module extracted, the rebuilt library
# the same). No figure is judged: the quick run counts no target.
#
#   bench_quick_run.sh SOURCE_DIR BUILD_DIR
set -u
for tool in xxd hexdump cmp ar; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "SKIP: $tool is not installed (bash scripts/ensure-deps.sh bench installs it)"; exit 77; }
done
out=$(BENCH_BUILD_DIR=$2 bash "$1/bench/run" --quick 2>&1)
status=$?
echo "$out"
[ "$status" -eq 0 ] || { echo "FAIL: bench/run --quick ended with status $status"; exit 1; }
grep -Eq 'orvex --check LIB / cmp LIB COPY .* (holds|MISSED)$' <<<"$out" ||
  { echo "FAIL: no verdict on the check row"; exit 1; }
