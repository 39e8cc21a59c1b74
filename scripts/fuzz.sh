#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ in the instrumented tree
# build-asan/ (shared with scripts/sanitize.sh) and runs each for a bounded
# time on its seed corpus. New inputs go to build-asan/corpus/<target>/,
# crashes to build-asan/artifacts/; the corpus in the tree is only read.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]   # default 30 s, every target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true

bash scripts/configure-asan.sh
cmake --build build-asan -j"$(nproc)" --target fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in tests/fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
  done
fi

source scripts/sanitizer-env.sh
mkdir -p build-asan/artifacts
failed=()
for target in "${targets[@]}"; do
  work="build-asan/corpus/$target"
  mkdir -p "$work"
  echo "fuzz: $target for $seconds s"
  # -max_len keeps inputs far below the nesting depth that would exhaust the
  # stack of a recursive parser on purpose rather than by a fault.
  if ! "build-asan/bin/$target" "$work" "tests/fuzz/corpus/$target" \
      -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="build-asan/artifacts/$target-" \
      >"build-asan/$target.log" 2>&1; then
    tail -60 "build-asan/$target.log" >&2
    failed+=("$target")
  else
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "build-asan/$target.log" | tr '\n' ' '
    echo
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: FAILED: ${failed[*]} (inputs in build-asan/artifacts/)" >&2
  exit 1
fi
echo "fuzz: passed"
