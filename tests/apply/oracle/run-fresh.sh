#!/usr/bin/env bash
# Checks the diff engine against the reference package (npm diff-match-patch 1.0.5) on cases made
# with a new seed each run.   usage: tests/apply/oracle/run-fresh.sh BUILD_DIR
# ORACLE_SEED=N repeats a run; a failing run keeps its cases file and prints its seed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run-fresh.sh BUILD_DIR}" && pwd)

if [ ! -f "$here/node_modules/diff-match-patch/package.json" ]; then
    (cd "$here" && { npm ci --no-audit --no-fund --silent || npm install --no-audit --no-fund --silent; })
fi
cmake --build "$build" --target tavrelune-diff-oracle-check >/dev/null
tool="$build/tests/apply/tavrelune-diff-oracle-check"

seed=${ORACLE_SEED:-$(( $(date +%s%N) % 2147483647 ))}
cases=$(mktemp "${TMPDIR:-/tmp}/tavrelune-oracle-XXXXXX.jsonl")
node "$here/generate-cases.js" --seed "$seed" --out "$cases" >/dev/null
if "$tool" "$cases"; then
    rm -f "$cases"
    echo "diff oracle: fresh cases (seed $seed) all equal"
else
    echo "diff oracle: differences on seed $seed; cases kept in $cases" >&2
    exit 1
fi
