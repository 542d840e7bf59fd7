#!/usr/bin/env bash
# Installs the Debian packages that this machine lacks for one purpose, and
# says what it installs (needs root, or prints the command to run).
#
#   ensure-deps.sh build   compiler, CMake, make and dpkg-dev (whose
#                          dpkg-buildflags gives Debian's hardening flags):
#                          enough to build and run the tools (scripts/demo.sh)
#   ensure-deps.sh test    those, and what the whole test suite uses
#                          (scripts/test.sh): GoogleTest, groff and man-db,
#                          lintian, clang with libFuzzer's runtime, MinGW-w64
#                          and Wine for the Windows build, and the tools of
#                          the benchmark's quick run and the terminal tests
#   ensure-deps.sh bench   the build tools, and what the benchmark (bench/run)
#                          measures the tools against: xxd, hexdump, cmp, ar
set -eu
purpose=${1:-build}
missing=()
need() {  # need PACKAGE [COMMAND | FILE]: PACKAGE unless that is there
  local package=$1 probe=${2:-}
  case "$probe" in
    /*) [ -e "$probe" ] && return ;;
    '') dpkg -s "$package" >/dev/null 2>&1 && return ;;
    *) command -v "$probe" >/dev/null 2>&1 && return ;;
  esac
  missing+=("$package")
}

need g++ g++
need cmake cmake
need make make
# The build takes Debian's hardening flags from dpkg-buildflags where it is
# there (cmake/debian_hardening.cmake): installed for every build, so that
# the demo's build and the test run's are configured alike.
need dpkg-dev dpkg-buildflags
case "$purpose" in
  build) what="build tools" ;;
  test)
    what="test tools"
    need libgtest-dev /usr/include/gtest/gtest.h
    # Man page and package tests: groff renders the pages, man -l shows
    # them, dpkg-shlibdeps (from dpkg-dev, above) finds the package's
    # dependencies with the help of file, lintian checks the package.
    need groff-base groff
    need man-db man
    need file file
    need lintian lintian
    # The fuzz build: clang, and libFuzzer's runtime, which is a package of
    # its own (for the default clang of the machine, 14 on Debian 12).
    if command -v clang++ >/dev/null 2>&1; then
      clang_major=$(clang++ -dumpversion | cut -d. -f1)
      need "libclang-rt-$clang_major-dev" "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a"
    else
      missing+=(clang libclang-rt-14-dev)
    fi
    # The Windows build and its tests under Wine.
    need g++-mingw-w64-x86-64-posix x86_64-w64-mingw32-g++-posix
    need wine wine
    need wine64 /usr/lib/wine/wine64
    # The test of the benchmark's quick run (tests/bench_quick_run.sh) and
    # the pseudo-terminal tests (script: util-linux's program, which Debian
    # packages in bsdutils).
    need xxd xxd
    need bsdextrautils hexdump
    need bsdutils script
    # The JSON forms are read back with Python's json module.
    need python3 python3
    ;;
  bench)
    what="benchmark tools"
    # hexdump is util-linux's, packaged apart in bsdextrautils; cmp and ar
    # (binutils comes with g++) are on most machines already.
    need xxd xxd
    need bsdextrautils hexdump
    need diffutils cmp
    need binutils ar
    ;;
  *) echo "usage: ensure-deps.sh build|test|bench" >&2; exit 2 ;;
esac

if [ ${#missing[@]} -eq 0 ]; then
  echo "the $what are installed" >&2
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  # A minimal Debian has no sudo: su -c works there too.
  echo "missing packages: ${missing[*]}; install them as root: su -c 'apt-get install -y --no-install-recommends ${missing[*]}' (or with sudo where it is set up)" >&2
  exit 1
fi
echo "installing the $what: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! apt-get update -q >"$log" 2>&1; then
  cat "$log" >&2; exit 1
fi
# apt's own lines on the download's size and a count when it is done, the
# rest kept for a failure.
set -o pipefail
if ! apt-get install -y -q --no-install-recommends "${missing[@]}" 2>&1 | tee "$log" |
    awk '/^Need to get|^After this operation/ { print "  " $0; fflush() }
         /^Setting up/ { set_up++ }
         END { print "  " set_up + 0 " packages set up" }' >&2; then
  cat "$log" >&2; exit 1
fi
