#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
set -eu
cd "$(dirname "$0")/.."
bash scripts/ensure-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
