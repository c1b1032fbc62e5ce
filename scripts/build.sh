#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, ccache when present): the given targets, or everything.
# usage: [JOBS=N] build.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
if [ $# -gt 0 ]; then
    cmake --build build -j "${JOBS:-$(nproc)}" --target "$@"
else
    cmake --build build -j "${JOBS:-$(nproc)}"
fi
