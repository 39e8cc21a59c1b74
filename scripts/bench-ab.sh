#!/usr/bin/env bash
# An interleaved before/after figure of benchmarks between two builds: the
# two binaries run alternately (which goes first alternates too), ROUNDS
# rounds, pinned to CPUS; each round's times are printed, then per benchmark
# the medians of the real and CPU times and before over after.
#
#   scripts/bench-ab.sh BEFORE_BINARY AFTER_BINARY FILTER [ROUNDS] [CPUS] [MIN_TIME]
#
# Check `uptime` first: the figures only mean something on a quiet machine.
set -euo pipefail
if [ $# -lt 3 ]; then
  sed -n '2,9p' "$0"
  exit 2
fi
before="$1"
after="$2"
filter="$3"
rounds="${4:-6}"
cpus="${5:-6,7}"
min_time="${6:-2}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

run() { # side round
  local binary="$before"
  [ "$1" = after ] && binary="$after"
  taskset -c "$cpus" "$binary" --benchmark_filter="$filter" --benchmark_min_time="$min_time" \
    --benchmark_out="$out/$1.$2.json" --benchmark_out_format=json >/dev/null
}

echo "load before: $(uptime)"
for round in $(seq 1 "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then
    run before "$round"
    run after "$round"
  else
    run after "$round"
    run before "$round"
  fi
done
echo "load after: $(uptime)"

python3 - "$out" "$rounds" <<'PY'
import json, statistics, sys
folder, rounds = sys.argv[1], int(sys.argv[2])

def times(side, round_):
    runs = json.load(open(f"{folder}/{side}.{round_}.json"))["benchmarks"]
    return {r["name"]: (r["real_time"], r["cpu_time"], r["time_unit"]) for r in runs if r.get("run_type") == "iteration"}

table = {}
for round_ in range(1, rounds + 1):
    for side in ("before", "after"):
        for name, t in times(side, round_).items():
            table.setdefault(name, {"before": [], "after": []})[side].append(t)

for name, sides in table.items():
    unit = sides["before"][0][2]
    print(f"\n{name} ({unit}; real / cpu)")
    for i, (b, a) in enumerate(zip(sides["before"], sides["after"]), 1):
        print(f"  round {i}: before {b[0]:9.3f} / {b[1]:9.3f}   after {a[0]:9.3f} / {a[1]:9.3f}   "
              f"before/after {b[0] / a[0]:5.2f}")
    real_b = statistics.median(t[0] for t in sides["before"])
    real_a = statistics.median(t[0] for t in sides["after"])
    cpu_b = statistics.median(t[1] for t in sides["before"])
    cpu_a = statistics.median(t[1] for t in sides["after"])
    ratios = [b[0] / a[0] for b, a in zip(sides["before"], sides["after"])]
    print(f"  median real: before {real_b:.3f}, after {real_a:.3f}, before/after {real_b / real_a:.2f} "
          f"(rounds' ratios {min(ratios):.2f} .. {max(ratios):.2f})")
    print(f"  median cpu:  before {cpu_b:.3f}, after {cpu_a:.3f}, before/after {cpu_b / cpu_a:.2f}")
PY
