#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ with clang in build-fuzz/ and
# runs each for a bounded time on its seed corpus. New inputs go to
# build-fuzz/corpus/<target>/, crashes to build-fuzz/artifacts/; the corpus in
# the tree is only read.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]   # default 30 s, every target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true

python="$(python3 -c 'import sys; print(sys.executable)')"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython3_EXECUTABLE="$python" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DDORVANE_FUZZ=ON -DDORVANE_BENCH=OFF -DDORVANE_CHECKS=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in tests/fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
  done
fi

source scripts/sanitizer-env.sh
mkdir -p build-fuzz/artifacts
failed=()
for target in "${targets[@]}"; do
  work="build-fuzz/corpus/$target"
  mkdir -p "$work"
  echo "fuzz: $target for $seconds s"
  # -max_len keeps inputs far below the nesting depth that would exhaust the
  # stack of a recursive parser on purpose rather than by a fault.
  if ! "build-fuzz/bin/$target" "$work" "tests/fuzz/corpus/$target" \
      -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
      >"build-fuzz/$target.log" 2>&1; then
    tail -60 "build-fuzz/$target.log" >&2
    failed+=("$target")
  else
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "build-fuzz/$target.log" | tr '\n' ' '
    echo
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: FAILED: ${failed[*]} (inputs in build-fuzz/artifacts/)" >&2
  exit 1
fi
echo "fuzz: passed"
