#!/usr/bin/env bash
# Builds everything and runs the whole test suite, on the normal build and
# on a build with the address and undefined-behaviour sanitizers; builds the
# tools for Windows (MinGW-w64), runs the end-to-end cases and unit tests
# there under Wine and builds the zip; then runs every fuzz target for a
# bounded time (scripts/fuzz.sh).
set -eu
cd "$(dirname "$0")/.."
bash scripts/ensure-deps.sh test
jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
  local dir=$1; shift
  echo "== $dir: configure and build"
  # The project builds warning-free: with WARNINGS_AS_ERRORS a file with a
  # warning never compiles, so it fails every run, not only the one that
  # happened to rebuild it.
  cmake -S . -B "$dir" -DWARNINGS_AS_ERRORS=ON "$@" >/dev/null
  if ! cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1; then
    cat "$dir/build.log"
    exit 1
  fi
  echo "== $dir: tests"
  # A sanitizer report aborts, so that no test can mistake it for exit status 1.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs"
}

run_suite build -DCMAKE_BUILD_TYPE=Release
run_suite build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON

# The Windows part: the Linux build's mkobj makes the cases' inputs and its
# orvex the libraries that orvex.exe must equal byte for byte.
windows_start=$(date +%s)
run_suite build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DHOST_TOOLS_DIR="$PWD/build/bin"
(cd build-windows && cpack -G ZIP >/dev/null) && echo "== build-windows: $(ls build-windows/*.zip)"
# CTest's last test has ended this prefix's Wine server; after a failed
# test too.
sh tests/windows/wine_run.sh "$PWD/build-windows/wine-prefix" --stop-server
echo "== Windows part: $(( $(date +%s) - windows_start )) s"
bash scripts/fuzz.sh 60
