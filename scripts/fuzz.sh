#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time from
# its seed corpus, all at once, with a fixed seed. Fails on any crash,
# sanitizer report, leak, timeout or broken invariant; the input that found
# it is left in build-fuzz/artifacts/<target>/.
#
#   scripts/fuzz.sh [SECONDS]     (default 60 per target)
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets="inspector scan subcommand builder library diff"
declare -A max_len=([inspector]=4096 [scan]=8192 [subcommand]=4096 [builder]=4096 [library]=8192 [diff]=8192)

start=$(date +%s)
echo "   configure and build build-fuzz/ (clang, libFuzzer)"
mkdir -p build-fuzz
if ! cmake -S . -B build-fuzz -DFUZZING=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
       -DBUILD_TESTING=OFF -DWARNINGS_AS_ERRORS=ON > build-fuzz/configure.log 2>&1 ||
   ! cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)" --target $(printf 'fuzz_%s ' $targets) \
       > build-fuzz/build.log 2>&1; then
  cat build-fuzz/configure.log build-fuzz/build.log | tail -60
  echo "   FAILED: the fuzz build"
  exit 1
fi
echo "   ($(( $(date +%s) - start )) s)"

echo "   fuzzing: $seconds s per target, all at once"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=()
for target in $targets; do
  # The run grows a copy of the corpus; the repository's stays as it is.
  mkdir -p "$work/$target" "build-fuzz/artifacts/$target"
  cp tests/fuzz/corpus/$target/* "$work/$target/"
  build-fuzz/bin/fuzz_$target -seed=1 -max_total_time="$seconds" -max_len="${max_len[$target]}" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$target/" "$work/$target" >"build-fuzz/fuzz_$target.log" 2>&1 &
  pids+=($!)
done
failed=0
set -- $targets
for pid in "${pids[@]}"; do
  target=$1; shift
  if wait "$pid"; then
    echo "   fuzz_$target: $(grep -E '^Done [0-9]+ runs' "build-fuzz/fuzz_$target.log")," \
      "$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "build-fuzz/fuzz_$target.log" | tail -1)"
  else
    echo "   FAILED: fuzz_$target found a fault; see build-fuzz/fuzz_$target.log and build-fuzz/artifacts/$target/"
    grep -E 'ERROR|invariant broken|runtime error|SUMMARY' "build-fuzz/fuzz_$target.log" | head -5 | sed 's/^/      /'
    failed=1
  fi
done
exit $failed
