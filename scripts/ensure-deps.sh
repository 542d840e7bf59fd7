#!/usr/bin/env bash
# Installs what the build and the tests need when this machine lacks it
# (Debian packages; needs root, or says what to install).
set -eu
missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v make >/dev/null 2>&1 || missing+=(make)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
# Man page and package tests: groff renders the pages, man -l shows them.
command -v groff >/dev/null 2>&1 || missing+=(groff-base)
command -v man >/dev/null 2>&1 || missing+=(man-db)
# The fuzz build: clang, and libFuzzer's runtime, which is a package of its
# own (for the default clang of the machine, 14 on Debian 12).
if command -v clang++ >/dev/null 2>&1; then
  clang_major=$(clang++ -dumpversion | cut -d. -f1)
  [ -f "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a" ] ||
    missing+=("libclang-rt-$clang_major-dev")
else
  missing+=(clang libclang-rt-14-dev)
fi
for extra in "$@"; do
  case "$extra" in
    *) dpkg -s "$extra" >/dev/null 2>&1 || missing+=("$extra") ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]}; install them with: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq "${missing[@]}" >/dev/null
