#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need. Safe to run again:
# it only installs what is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
    qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev
    qt6-networkauth-dev qt6-svg-dev qt6-httpserver-dev qt6-websockets-dev
    qt6-image-formats-plugins qt6-translations-l10n
    nlohmann-json3-dev libquazip1-qt6-dev zlib1g-dev libssl-dev qtkeychain-qt6-dev libgumbo-dev
    libcurl4-openssl-dev
    libx11-dev libxtst-dev
    fonts-noto-core fonts-noto-cjk fonts-material-design-icons-iconfont fonts-roboto-unhinted
    xvfb xauth xdotool openbox xclip dbus-x11 gnome-keyring libsecret-tools xdg-utils
    zip unzip python3
    gdb # where a test that crashed died
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages present"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
