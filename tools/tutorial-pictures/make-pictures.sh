#!/bin/bash
# Redraws assets/tutorial/*.jpg from the program's own widgets on an Xvfb display, with a
# throwaway HOME so the demo project and data folder never touch the user's own. They are drawn at
# twice the size they are shown at, so they stay sharp on a 2x screen and are scaled down on 1x.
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
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share LANG=C.UTF-8 QT_SCALE_FACTOR=2 \
    xvfb-run -a -s "-screen 0 2048x1536x24" "$tool" "$root/assets/tutorial"
