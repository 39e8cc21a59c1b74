#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, ccache): everything, or only the
# named targets and what they need. The programming-error checks
# (DORVANE_CHECKS) are on unless CHECKS=OFF (scripts/run-sample.sh).
#
#   bash scripts/build.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
# The interpreter itself, not a version manager's wrapper: configuring runs
# the binding generator a few dozen times.
python="$(python3 -c 'import sys; print(sys.executable)')"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DDORVANE_CHECKS="${CHECKS:-ON}" -DPython3_EXECUTABLE="$python" >/dev/null
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build build -j"$(nproc)" "${targets[@]}"
