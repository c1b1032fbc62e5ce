#!/bin/bash
# Redraws assets/tutorial/*.jpg from the program's own widgets on an Xvfb display, with a
# throwaway HOME so the demo project and data folder never touch the user's own.
# Usage: tools/tutorial-pictures/make-pictures.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
tool=$build/tools/tutorial-pictures/tavrelune-tutorial-pictures
# A short fixed home keeps the paths in the pictures readable; it is made fresh each run.
demo=${TMPDIR:-/tmp}/tavrelune-demo
rm -rf "$demo"
home=$demo/dev
mkdir -p "$home"
trap 'rm -rf "$demo"' EXIT
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share LANG=C.UTF-8 \
    xvfb-run -a -s "-screen 0 1024x768x24" "$tool" "$root/assets/tutorial"
