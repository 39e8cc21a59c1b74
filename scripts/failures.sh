#!/usr/bin/env bash
# Prints, from a build tree's last CTest log, each failed test's name and the
# lines around its failures: a log read from its end still shows why.
#
#   bash scripts/failures.sh BUILD_DIR
set -uo pipefail
log="${1:?build folder}/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
echo "== why the failed tests failed"
awk '
  function flush() {
    if (failed) {
      print "-- " name
      n = split(block, lines, "\n")
      shown = 0
      for (i = 1; i <= n && shown < 40; i++)
        if (lines[i] ~ /Failure$|: error|ERROR: |runtime error|^Expected|^  Actual|^Which is|^Value of|actual:|Timeout|Exception|Subprocess/) {
          for (j = i; j <= n && j < i + 4 && shown < 40; j++) { print lines[j]; shown++ }
          i = j - 1
        }
      if (shown == 0)
        for (i = (n > 20 ? n - 20 : 1); i <= n; i++) print lines[i]
    }
    block = ""; failed = 0
  }
  /^[0-9]+\/[0-9]+ Testing: / { flush(); name = $3; next }
  /^Test Failed\.|^Test Failed|\*\*\*Timeout|\*\*\*Exception/ { failed = 1 }
  { block = block $0 "\n" }
  END { flush() }
' "$log"
