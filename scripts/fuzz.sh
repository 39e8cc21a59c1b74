#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ with clang in build-fuzz/ and
# runs each for a bounded time on its seed corpus, one per core at a time.
# New inputs go to build-fuzz/corpus/<target>/, crashes to
# build-fuzz/artifacts/; the corpus in the tree is only read.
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

# Runs one target; its log is build-fuzz/<target>.log, its exit status
# build-fuzz/<target>.status.
fuzz_one() {
  local target="$1" work="build-fuzz/corpus/$1" status=0
  mkdir -p "$work"
  # -max_len keeps inputs far below the nesting depth that would exhaust the
  # stack of a recursive parser on purpose rather than by a fault.
  "build-fuzz/bin/$target" "$work" "tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
    >"build-fuzz/$target.log" 2>&1 || status=$?
  echo "$status" >"build-fuzz/$target.status"
}

# One target per core at a time.
echo "fuzz: ${#targets[@]} targets, $seconds s each, $(nproc) at a time"
for target in "${targets[@]}"; do
  rm -f "build-fuzz/$target.status"
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
    wait -n || true
  done
  fuzz_one "$target" &
done
wait

failed=()
for target in "${targets[@]}"; do
  if [ "$(cat "build-fuzz/$target.status" 2>/dev/null)" = 0 ]; then
    echo "fuzz: $target: $(grep -E '^stat::number_of_executed_units|^stat::new_units_added' "build-fuzz/$target.log" | tr '\n' ' ')"
  else
    tail -60 "build-fuzz/$target.log" >&2
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: FAILED: ${failed[*]} (inputs in build-fuzz/artifacts/)" >&2
  exit 1
fi
echo "fuzz: passed"
