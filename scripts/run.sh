#!/usr/bin/env bash
# Sets everything up, builds, and runs the program. When no web service is configured it starts
# the local stand-in service and points the program at it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Only what runs here: the program and the stand-in service, not the tests and the bench.
bash scripts/build.sh tavrelune tavrelune-standin

standin_pid=""
cleanup() { [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null || true; }
trap cleanup EXIT

config="${XDG_CONFIG_HOME:-$HOME/.config}/tavrelune/config.json"
if [ -z "${TAVRELUNE_WEB_SERVICE_BASE_URL:-}" ] && ! grep -q '"webServiceBaseUrl" *: *"[^"]' "$config" 2>/dev/null \
    && [ -x build/tools/standin-service/tavrelune-standin ]; then
    . scripts/standin.sh
    start_standin
    echo "run: using the local stand-in service at $TAVRELUNE_WEB_SERVICE_BASE_URL"
    echo "run: its demo chat is $TAVRELUNE_WEB_SERVICE_BASE_URL/demo/chat (type it into a tab's address field)"
fi

if [ -z "${DISPLAY:-}" ]; then
    echo "run: no display; starting the program under Xvfb"
    xvfb-run -a -s "-screen 0 1600x1000x24" build/src/tavrelune "$@"
else
    build/src/tavrelune "$@"
fi
