#!/usr/bin/env bash
# Installs what is missing, builds (without the programming-error checks),
# and runs the bundled sample game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
CHECKS=OFF bash scripts/build.sh
exec build/bin/dorvane -workdir samples/hello
