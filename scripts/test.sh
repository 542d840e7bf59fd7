#!/usr/bin/env bash
# Builds everything and runs the whole test suite, on the normal build and
# on a build with the address and undefined-behaviour sanitizers; builds the
# tools for Windows (MinGW-w64), runs the end-to-end cases and unit tests
# there under Wine and builds the zip; then runs every fuzz target for a
# bounded time (scripts/fuzz.sh).
#
# Each phase says what it does and how long it took, each skipped test why;
# the run ends with one line per build and the last line
# "N passed, M failed" (skipped and disabled tests are in neither), which
# CI reads. Exit status 0 when nothing failed.
set -u
cd "$(dirname "$0")/.."
run_start=$(date +%s)
jobs=$(nproc 2>/dev/null || echo 2)
passed=0
failed=0
summary=()

# Every temporary file of the run, the tests' and their tools' (lintian's,
# Wine's server folder), goes into one folder, removed at the end.
run_tmp=$(mktemp -d)
export TMPDIR=$run_tmp
finish() {
  [ -d build-windows/wine-prefix ] && sh tests/windows/wine_run.sh "$PWD/build-windows/wine-prefix" --stop-server
  rm -rf "$run_tmp"
}
trap finish EXIT

phase_start=0
phase() {  # phase TEXT: the heading of a phase
  printf '\n== %s\n' "$*"
  phase_start=$(date +%s)
}
took() { echo "   ($(( $(date +%s) - phase_start )) s)"; }
minutes() { printf '%d min %d s' $(( $1 / 60 )) $(( $1 % 60 )); }

# The counts of a CTest run from its JUnit file, with every skipped test and
# why (the line a GoogleTest skip or a test script printed), every disabled
# test and why (tests/windows/cases_not_on_windows.txt), and every failed
# test with the end of its output. Prints "PASSED FAILED SKIPPED" last.
count_tests() {
  perl -0777 -ne '
    my %reason;
    if (open my $list, "<", "tests/windows/cases_not_on_windows.txt") {
      local $/ = "\n";
      while (my $line = <$list>) { $reason{"e2e/$1"} = $2 if $line =~ /^([a-z]\S*)\s+(.*)$/ }
    }
    sub text { my $t = shift; $t =~ s/&lt;/</g; $t =~ s/&gt;/>/g; $t =~ s/&quot;/"/g; $t =~ s/&apos;/\x27/g; $t =~ s/&amp;/&/g; $t }
    my ($p, $f, $s) = (0, 0, 0);
    while (/<testcase name="([^"]*)"[^>]*status="([^"]*)"[^>]*>(.*?)<\/testcase>/sg) {
      my ($name, $status, $body) = (text($1), $2, $3);
      my $out = $body =~ /<system-out>(.*?)<\/system-out>/s ? text($1) : "";
      my $not_run = $body =~ /<skipped message="([^"]*)"/ ? text($1) : "";
      if ($status eq "disabled") {
        $s++; print "   disabled: $name: ", ($reason{$name} // "disabled in CMake"), "\n";
      } elsif ($not_run =~ /^SKIP_/) {
        # The test itself said that it cannot run here (exit status 77, a
        # GoogleTest skip), and why.
        $s++;
        # The message of a GoogleTest skip, or the line of a script that begins
        # "SKIP:" or "SKIPPED:" (either spelling).
        my $why = $out =~ /: Skipped\n(.+)\n/ ? $1 : $out =~ /SKIP(?:PED)?: (.+)\n/ ? $1 : "no reason given";
        print "   skipped: $name: $why\n";
      } elsif ($status eq "run" && $body !~ /<failure/) {
        $p++;
      } else {
        # A failure, or not run for a reason of its own (a fixture that
        # failed, a missing program).
        $f++;
        my @lines = split /\n/, $out;
        splice @lines, 0, @lines - 30 if @lines > 30;
        print "   FAILED: $name", ($not_run ne "" ? " ($not_run)" : ""), "\n", map({ "      $_\n" } @lines);
      }
    }
    print "$p $f $s\n";' "$1"
}

# run_suite DIR CMAKE_ARGUMENTS...: configure, build and test one build.
run_suite() {
  local dir=$1; shift
  local suite_start
  suite_start=$(date +%s)
  phase "$dir: configure and build"
  mkdir -p "$dir"
  # The project builds warning-free: with WARNINGS_AS_ERRORS a file with a
  # warning never compiles, so it fails every run, not only the one that
  # happened to rebuild it. scripts/demo.sh configures build/ the same way,
  # so that neither rebuilds the other's build from scratch.
  if ! cmake -S . -B "$dir" -DWARNINGS_AS_ERRORS=ON "$@" > "$dir/configure.log" 2>&1 ||
     ! cmake --build "$dir" -j "$jobs" > "$dir/build.log" 2>&1; then
    cat "$dir/configure.log" "$dir/build.log" | tail -60
    echo "   FAILED: the build; its tests did not run"
    failed=$((failed + 1))
    summary+=("$(printf '%-15s build failed' "$dir:")")
    return
  fi
  took
  phase "$dir: tests"
  # A sanitizer report aborts, so that no test can mistake it for exit status 1.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1 \
    ctest --test-dir "$dir" --no-tests=error -j "$jobs" ${ctest_repeat:+--repeat "$ctest_repeat"} \
      --output-junit "$run_tmp/$dir.xml" > "$dir/ctest.log" 2>&1
  if [ ! -s "$run_tmp/$dir.xml" ]; then
    tail -30 "$dir/ctest.log"
    echo "   FAILED: CTest did not run"
    failed=$((failed + 1))
    summary+=("$(printf '%-15s CTest did not run' "$dir:")")
    return
  fi
  local counts
  counts=$(count_tests "$run_tmp/$dir.xml")
  sed '$d' <<< "$counts"
  local p f s
  read -r p f s <<< "$(tail -n 1 <<< "$counts")"
  # No counts (the counting itself failed): a failure, never a silent pass.
  if ! [[ "$p $f $s" =~ ^[0-9]+\ [0-9]+\ [0-9]+$ ]]; then
    echo "   FAILED: the tests of $dir could not be counted (full output: $dir/ctest.log)"
    failed=$((failed + 1))
    summary+=("$(printf '%-15s tests not counted' "$dir:")")
    return
  fi
  echo "   $p passed, $f failed, $s skipped (full output: $dir/ctest.log)"
  if [ -n "${ctest_repeat:-}" ]; then
    # Tests that failed once and passed when run again, named so that a
    # fault that comes and goes is seen, not hidden.
    perl -ne 'if (/Test +#\d+: (\S+) \.+(\*\*\*Failed|   Passed)/) { $failed{$1} = 1 if $2 ne "   Passed"; $again{$1} = 1 if $2 eq "   Passed" && $failed{$1} }
      END { print "   passed only when run again: $_\n" for sort keys %again }' "$dir/ctest.log"
  fi
  took
  passed=$((passed + p))
  failed=$((failed + f))
  summary+=("$(printf '%-15s %d passed, %d failed, %d skipped (%s)' "$dir:" "$p" "$f" "$s" \
    "$(minutes $(( $(date +%s) - suite_start )))")")
}

phase "set-up: the packages that the tests use (scripts/ensure-deps.sh test)"
if ! bash scripts/ensure-deps.sh test; then
  echo "   FAILED: the set-up; nothing was tested"
  echo "0 passed, 1 failed"
  exit 1
fi
took

run_suite build -DCMAKE_BUILD_TYPE=Release
run_suite build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON

# The Windows part: the Linux build's mkobj makes the cases' inputs and its
# orvex the libraries that orvex.exe must equal byte for byte.
# Under Wine, with every core busy, a test that starts orvex.exe through
# std::system has been seen to fail once in some thousand runs and pass
# when run again; such a test runs once more (its first failure stays in
# the log, "Test Failed" then "Passed"), and one that fails twice fails.
ctest_repeat=until-pass:2 run_suite build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DHOST_TOOLS_DIR="$PWD/build/bin"
if [ -f build-windows/CPackConfig.cmake ]; then
  phase "build-windows: the zip for Windows users"
  if (cd build-windows && cpack -G ZIP > cpack.log 2>&1); then
    echo "   $(ls build-windows/*.zip)"
  else
    tail -20 build-windows/cpack.log
    echo "   FAILED: cpack -G ZIP"
    failed=$((failed + 1))
  fi
  took
fi

phase "build-fuzz: every fuzz target, 60 s each (scripts/fuzz.sh)"
bash scripts/fuzz.sh 60 | tee "$run_tmp/fuzz.log"
fuzz_status=${PIPESTATUS[0]}
fuzz_passed=$(grep -c '^   fuzz_' "$run_tmp/fuzz.log")
fuzz_failed=$(grep -c '^   FAILED: fuzz_' "$run_tmp/fuzz.log")
# A fuzz build that fails runs no target: that is one failure.
[ "$fuzz_status" -ne 0 ] && [ "$fuzz_failed" -eq 0 ] && fuzz_failed=1
took
passed=$((passed + fuzz_passed))
failed=$((failed + fuzz_failed))
summary+=("$(printf '%-15s %d passed, %d failed (fuzz targets; %s)' "build-fuzz:" "$fuzz_passed" "$fuzz_failed" \
  "$(minutes $(( $(date +%s) - phase_start )))")")

printf '\n== summary, %s on %s cores\n' "$(minutes $(( $(date +%s) - run_start )))" "$jobs"
printf '%s\n' "${summary[@]}"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
