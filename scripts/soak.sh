#!/usr/bin/env bash
# Soak run: the program runs tests/soak (a game that creates and destroys
# nodes, components, scheduled functions, handlers, and actions and listeners
# once they are bound) for a number of frames, then compares its resident
# memory after the warm-up with the memory at the end.
#
#   bash scripts/soak.sh [BUILD_DIR] [FRAMES] [BOUND_KB]
#
# BUILD_DIR defaults to build, FRAMES to 100000, BOUND_KB (the allowed growth
# of resident memory) to 8192. Fails when the game does not reach its end,
# when memory grows past the bound, or, in a sanitizer build
# (-DDORVANE_SANITIZE=ON), when LeakSanitizer or another sanitizer reports;
# there the growth is only shown, since freed memory waits in quarantine.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
frames="${2:-100000}"
bound="${3:-8192}"
built="$build/bin/dorvane"
[ -x "$built" ] || { echo "soak: $built is missing; build first" >&2; exit 1; }

sanitized=no
if grep -q '^DORVANE_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  sanitized=yes
  source scripts/sanitizer-env.sh
fi

# A copy of the program runs, so that what it writes into its writable path
# (its own folder) stays out of the build tree.
folder="$(mktemp -d)"
log="$folder/log"
trap 'rm -rf "$folder"' EXIT
program="$folder/dorvane"
cp "$built" "$program"
status=0
# A 48 x 32 frame: the game still draws every node, scaled to a tenth, so
# the GL driver fills a hundredth of the pixels; its fill is not what the
# soak watches.
DORVANE_SOAK_FRAMES="$frames" "$program" -workdir tests/soak -resolution 48x32 >"$log" 2>&1 || status=$?
grep -E '^(\[LUA-print\] )?soak:' "$log" || true

fail() {
  echo "soak: FAILED: $*" >&2
  grep -E 'ERROR: |runtime error|SUMMARY' "$log" | head -40 >&2 || true
  exit 1
}
[ "$status" -eq 0 ] || fail "the program exited with $status"
grep -q 'soak: script error' "$log" && fail "the game raised an error"
start=$(sed -n 's/.*soak: start frame [0-9]* rss \([0-9-]*\) kB.*/\1/p' "$log")
end=$(sed -n 's/.*soak: end frame [0-9]* rss \([0-9-]*\) kB.*/\1/p' "$log")
[ -n "$start" ] && [ -n "$end" ] || fail "the game did not report its memory"
growth=$((end - start))
echo -n "soak: $frames frames, resident memory $start kB -> $end kB (growth $growth kB, "
if [ "$sanitized" = yes ]; then
  echo "not judged: freed memory waits in the sanitizer's quarantine)"
else
  echo "bound $bound kB)"
  [ "$growth" -le "$bound" ] || fail "resident memory grew by $growth kB"
fi
echo "soak: passed"
