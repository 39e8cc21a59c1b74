#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ in the instrumented tree
# build-asan/ (scripts/build-instrumented.sh) and runs each for a bounded time
# on its seed corpus, one per core at a time. New inputs go to
# build-asan/fuzz/corpus/<target>/, crashes to build-asan/fuzz/artifacts/; the
# corpus in the tree is only read.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]   # default 30 s, every target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true

bash scripts/build-instrumented.sh fuzz_targets
out=build-asan/fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in tests/fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
  done
fi

source scripts/sanitizer-env.sh
mkdir -p "$out/artifacts"

# Runs one target; its log is $out/<target>.log, its exit status
# $out/<target>.status.
fuzz_one() {
  local target="$1" work="$out/corpus/$1" status=0
  mkdir -p "$work"
  # -max_len keeps inputs far below the nesting depth that would exhaust the
  # stack of a recursive parser on purpose rather than by a fault.
  "build-asan/bin/$target" "$work" "tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-" \
    >"$out/$target.log" 2>&1 || status=$?
  echo "$status" >"$out/$target.status"
}

# One target per core at a time.
echo "fuzz: ${#targets[@]} targets, $seconds s each, $(nproc) at a time"
for target in "${targets[@]}"; do
  rm -f "$out/$target.status"
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
    wait -n || true
  done
  fuzz_one "$target" &
done
wait

failed=()
for target in "${targets[@]}"; do
  if [ "$(cat "$out/$target.status" 2>/dev/null)" = 0 ]; then
    echo "fuzz: $target: $(grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$out/$target.log" | tr '\n' ' ')"
  else
    tail -60 "$out/$target.log" >&2
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: FAILED: ${failed[*]} (inputs in $out/artifacts/)" >&2
  exit 1
fi
echo "fuzz: passed"
