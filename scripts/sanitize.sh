#!/usr/bin/env bash
# Builds the instrumented tree build-asan/ (AddressSanitizer with leak
# detection and UndefinedBehaviorSanitizer; scripts/build-instrumented.sh),
# runs the whole test suite, the sample game and a short soak under it. Any
# finding fails the run. Each test program runs whole, as one CTest test.
#
#   bash scripts/sanitize.sh [SOAK_FRAMES]      # default 5000
set -euo pipefail
cd "$(dirname "$0")/.."
soak_frames="${1:-5000}"
jobs="$(nproc)"

bash scripts/build-instrumented.sh

source scripts/sanitizer-env.sh
ctest --test-dir build-asan --output-on-failure -j"$jobs" || { bash scripts/failures.sh build-asan; exit 1; }

# The sample game saves its picture into the writable path, the program's
# folder: a copy of the program runs it, so build-asan/bin/ stays as built.
echo "sanitize: the sample game"
folder="$(mktemp -d)"
log="$folder/log"
trap 'rm -rf "$folder"' EXIT
cp build-asan/bin/dorvane "$folder/dorvane"
status=0
timeout 300 "$folder/dorvane" -workdir samples/hello >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -qE 'script error|ERROR: |runtime error' "$log"; then
  cat "$log" >&2
  echo "sanitize: the sample game failed (status $status)" >&2
  exit 1
fi
grep -q 'hello: done' "$log" || { cat "$log" >&2; echo "sanitize: the sample game did not finish" >&2; exit 1; }

echo "sanitize: soak, $soak_frames frames"
bash scripts/soak.sh build-asan "$soak_frames"
echo "sanitize: passed"
