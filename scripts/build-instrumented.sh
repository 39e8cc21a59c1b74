#!/usr/bin/env bash
# Configures and builds the instrumented tree build-asan/ (clang,
# -DDORVANE_SANITIZE=ON and -DDORVANE_FUZZ=ON): the test programs, the game
# and the fuzz targets share one instrumented copy of every library. No
# benchmarks. scripts/sanitize.sh and scripts/fuzz.sh call it.
#
#   bash scripts/build-instrumented.sh [TARGET...]   # default: everything
set -euo pipefail
cd "$(dirname "$0")/.."
python="$(python3 -c 'import sys; print(sys.executable)')"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython3_EXECUTABLE="$python" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DDORVANE_SANITIZE=ON -DDORVANE_FUZZ=ON -DDORVANE_BENCH=OFF -DDORVANE_CHECKS=ON >/dev/null
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build build-asan -j"$(nproc)" "${targets[@]}"
