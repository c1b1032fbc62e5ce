#!/usr/bin/env bash
# Runs one test executable with a fresh HOME so it never touches the developer's own data.
# usage: run-test.sh KIND WRAP EXECUTABLE [ARGS...]
set -u
kind=$1; wrap=$2; shift 2

home=$(mktemp -d /tmp/tavrelune-test-XXXXXX)
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/.runtime" XDG_DOCUMENTS_DIR="$home/Documents"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$home/Documents"
chmod 700 "$XDG_RUNTIME_DIR"
# Neither the developer's session bus nor one that libdbus would autolaunch through the X display:
# an address that leads nowhere fails at once (the keyring kind runs a bus of its own below).
export DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-session-bus"
# Only X11 tests get a display, and theirs is a fresh Xvfb.
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
# No settings of the developer's leak into tests.
for v in $(env | grep -o '^TAVRELUNE_[A-Z_]*' | grep -v -e '^TAVRELUNE_TEST_' -e '^TAVRELUNE_SOURCE_DIR'); do unset "$v"; done

# The web engine's sandbox is off for tests (CI runs as root), except where a test sets it up as
# the program does.
unset QTWEBENGINE_DISABLE_SANDBOX QTWEBENGINE_CHROMIUM_FLAGS
no_sandbox=1
[ "${TAVRELUNE_TEST_PROGRAM_SANDBOX:-}" = 1 ] && no_sandbox=""
case "$kind" in
    core) ;;
    # The offscreen screen is as big as the X11 tests' one (its own default is 800x800, smaller
    # than the window's first size).
    gui) export QT_QPA_PLATFORM="offscreen:configfile=$(dirname "$0")/offscreen-screen.json" ;;
    webengine)
        export QT_QPA_PLATFORM="offscreen:configfile=$(dirname "$0")/offscreen-screen.json"
        export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --disable-component-update"
        ;;
esac
if [ -n "$no_sandbox" ] && { [ "$kind" = webengine ] || [ "$kind" = x11 ]; }; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

run() {
    if [ "$kind" = x11 ]; then
        xvfb-run -a -s "-screen 0 1600x1000x24" "$@"
    else
        "$@"
    fi
}

if [ "$wrap" = keyring ]; then
    exec_in_bus() {
        # A throwaway keyring, unlocked, so the token store is exercised for real.
        eval "$(printf 'throwaway\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
        export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
        "$@"
    }
    export -f exec_in_bus run
    export kind
    dbus-run-session -- bash -c 'exec_in_bus run "$@"' _ "$@"
else
    run "$@"
fi
