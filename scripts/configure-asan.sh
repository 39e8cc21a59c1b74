#!/usr/bin/env bash
# Configures build-asan/, the one instrumented tree: clang with
# AddressSanitizer, UndefinedBehaviorSanitizer and the fuzzer's coverage, for
# the sanitizer suite (scripts/sanitize.sh) and the fuzz targets
# (scripts/fuzz.sh). No benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DDORVANE_SANITIZE=ON -DDORVANE_FUZZ=ON -DDORVANE_BENCH=OFF >/dev/null
