#!/usr/bin/env bash
# Builds the two tools and shows them at work on the sample object files:
# sivrak on one of them, orvex making a library of all four, and that
# library listed and checked. A heading comes before each step.
set -eu
cd "$(dirname "$0")/.."
step() { printf '\n== %s\n' "$*"; }

step "Set-up: what building needs (scripts/ensure-deps.sh build)"
bash scripts/ensure-deps.sh build

step "Build: orvex and sivrak in build/ (Release)"
# Configured as scripts/test.sh configures build/, so that the test run
# builds on this build instead of starting it again; only the two tools
# are built here, no test.
mkdir -p build
if ! cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=ON > build/configure.log 2>&1 ||
   ! cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target orvex sivrak > build/build.log 2>&1; then
  cat build/configure.log build/build.log | tail -40
  exit 1
fi
echo "built build/bin/orvex and build/bin/sivrak"

step "sivrak on a sample: build/bin/sivrak samples/blink.obj"
build/bin/sivrak samples/blink.obj

step "A library of the four samples: build/bin/orvex build/demo.lib samples/*.obj"
build/bin/orvex build/demo.lib samples/*.obj
echo "build/demo.lib: $(wc -c < build/demo.lib) bytes"

step "The library listed and checked: orvex --list, orvex --check"
build/bin/orvex --list build/demo.lib
build/bin/orvex --check build/demo.lib

step "Done"
echo "The tools are $PWD/build/bin/orvex and $PWD/build/bin/sivrak."
# The configured pages carry the version; the sources under man/ do not.
pages=build/packaging/man
echo "Their manual pages: man -l $pages/orvex.1, man -l $pages/sivrak.1, man -l $pages/orvex-formats.5"
if ! command -v man > /dev/null 2>&1; then
  echo "(man is in the package man-db: apt-get install --no-install-recommends man-db, as root)"
fi
