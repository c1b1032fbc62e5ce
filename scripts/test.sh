#!/usr/bin/env bash
# Sets everything up, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Core subsystems never include each other in a circle.
python3 scripts/check-include-cycles.py
bash scripts/build.sh
# The diff engine is checked against the reference implementation on fresh cases when node is here.
if [ -x tests/apply/oracle/run-fresh.sh ] && command -v node >/dev/null 2>&1; then
    bash tests/apply/oracle/run-fresh.sh build
fi
cd build
ctest --output-on-failure -j "$(nproc)" --timeout 600
