#!/usr/bin/env bash
# The targets scripts/run-sample.sh builds need no test and no benchmark:
# the commands ninja would run for them compile nothing under tests/ or
# bench/. Arguments: the source folder, the build folder, ninja.
set -euo pipefail
source_dir="$1" build_dir="$2" ninja="$3"
targets=$(sed -n 's|.*bash scripts/build.sh \(.*\)$|\1|p' "$source_dir/scripts/run-sample.sh")
if [ -z "$targets" ]; then
  echo "run-sample.sh names no targets: it builds everything"
  exit 1
fi
# shellcheck disable=SC2086
commands=$("$ninja" -C "$build_dir" -t commands $targets)
if [ -z "$commands" ]; then
  echo "ninja lists no commands for: $targets"
  exit 1
fi
found=$(grep -E "(^|[ /])(tests|bench)/" <<<"$commands" || true)
if [ -n "$found" ]; then
  echo "building $targets builds tests or benchmarks:"
  head -5 <<<"$found"
  exit 1
fi
echo "$targets: $(wc -l <<<"$commands") commands, none for a test or a benchmark"
