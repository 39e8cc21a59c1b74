#!/usr/bin/env bash
# Installs what is missing, builds the program and the libraries it links
# (without the programming-error checks; no tests, no benchmarks), and runs
# the bundled sample game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
CHECKS=OFF bash scripts/build.sh dorvane
exec build/bin/dorvane -workdir samples/hello
