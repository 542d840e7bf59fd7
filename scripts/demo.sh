#!/usr/bin/env bash
# Builds the tools and shows them at work on the sample object files.
set -eu
cd "$(dirname "$0")/.."
bash scripts/ensure-deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
build/bin/sivrak samples/blink.obj
# A library of the four samples, and its header page.
build/bin/orvex build/demo.lib samples/*.obj
od -A x -t x1z -N 256 build/demo.lib
