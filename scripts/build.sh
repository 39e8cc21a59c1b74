#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, ccache). The programming-error
# checks (DORVANE_CHECKS) are on unless CHECKS=OFF (scripts/run-sample.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# The interpreter itself, not a version manager's wrapper: configuring runs
# the binding generator a few dozen times.
python="$(python3 -c 'import sys; print(sys.executable)')"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DDORVANE_CHECKS="${CHECKS:-ON}" -DPython3_EXECUTABLE="$python" >/dev/null
cmake --build build -j"$(nproc)"
