#!/usr/bin/env bash
# Runs every benchmark binary once in the short mode (small sizes, few
# rounds, bench/support/ShortRun.h): a benchmark that aborts, fails or skips
# with an error fails the run. The figures are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
export DORVANE_BENCH_SHORT=1
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
failed=0
ran=0
for bench in "$build"/bin/*_bench; do
  name="$(basename "$bench")"
  start=$SECONDS
  if ! "$bench" --benchmark_min_time=0.01 --benchmark_out="$out/$name.json" --benchmark_out_format=json \
      >"$out/$name.log" 2>&1; then
    echo "$name: exited with an error"
    tail -n 20 "$out/$name.log"
    failed=$((failed + 1))
    continue
  fi
  if ! python3 - "$out/$name.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
errors = [r["name"] + ": " + r.get("error_message", "") for r in runs if r.get("error_occurred")]
for line in errors:
    print("  " + line)
sys.exit(1 if errors or not runs else 0)
PY
  then
    echo "$name: a benchmark reported an error or none ran"
    failed=$((failed + 1))
    continue
  fi
  ran=$((ran + 1))
  echo "$name: ok in $((SECONDS - start)) s"
done
echo "benchmark binaries run: $ran, failed: $failed"
[ "$failed" -eq 0 ] && [ "$ran" -gt 0 ]
