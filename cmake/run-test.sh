#!/usr/bin/env bash
# Runs one test executable with a fresh HOME so it never touches the developer's own data.
# usage: run-test.sh KIND WRAP EXECUTABLE [ARGS...]
# TAVRELUNE_TEST_TIMEOUT: ctest's timeout for the test, in seconds; a little before it, a test that
# still runs is aborted, so that where it hung is printed.
set -u
kind=$1; wrap=$2; shift 2

home=$(mktemp -d /tmp/tavrelune-test-XXXXXX)
xvfb_pid=""
finish() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$home"
}
trap finish EXIT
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

# An X server of the test's own. The server picks a free display number itself and says which
# (-displayfd), so two tests started together never share one, whoever else runs X servers here.
# -terminate: it also goes when its last client does, should this script be killed first.
start_xvfb() {
    local fifo="$home/.displayfd" cookie attempt number
    cookie=$(mcookie) || return 1
    export XAUTHORITY="$home/.Xauthority"
    # The server takes every cookie in its file, whatever display the entry names.
    : >"$XAUTHORITY" && xauth -q -f "$XAUTHORITY" add ":0" . "$cookie" || return 1
    mkfifo "$fifo" || return 1
    for attempt in 1 2 3 4 5; do
        Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -auth "$XAUTHORITY" -terminate \
            3>"$fifo" >"$home/.xvfb.log" 2>&1 &
        xvfb_pid=$!
        number=""
        # Blocks until the server is ready to take clients, or has died (end of file).
        read -r -t 60 number <"$fifo"
        if [ -n "$number" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
            xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie" || return 1
            export DISPLAY=":$number"
            return 0
        fi
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
        echo "run-test: Xvfb did not start (attempt $attempt):" >&2
        cat "$home/.xvfb.log" >&2
    done
    return 1
}
if [ "$kind" = x11 ]; then
    start_xvfb || { echo "run-test: no X server for the test" >&2; exit 1; }
fi

# A test that dies of a signal leaves a core dump in its working folder (the fresh HOME, so tests
# running together never write over each other's); gdb prints where it died. QtTest's own handler
# would attach gdb as well: one backtrace is enough.
cd "$home"
ulimit -S -c unlimited 2>/dev/null
export QTEST_DISABLE_STACK_DUMP=1

timeout=${TAVRELUNE_TEST_TIMEOUT:-0}
guard=()
if [ "$timeout" -gt 0 ] 2>/dev/null; then
    margin=$((timeout / 10)); [ $margin -lt 5 ] && margin=5; [ $margin -gt 30 ] && margin=30
    # Only the test is aborted (QtTest names the test function it was in); what it started is not.
    guard=(timeout --foreground --kill-after=10 -s ABRT $((timeout - margin)))
fi

if [ "$wrap" = keyring ]; then
    exec_in_bus() {
        # A throwaway keyring, unlocked, so the token store is exercised for real.
        eval "$(printf 'throwaway\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
        export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
        "$@"
    }
    export -f exec_in_bus
    dbus-run-session -- bash -c 'exec_in_bus "$@"' _ "${guard[@]}" "$@"
else
    "${guard[@]}" "$@"
fi
status=$?
[ "$status" -eq 124 ] && echo "run-test: the test ran past its time and was aborted" >&2

# Only a failed run looks for core dumps: a passing one pays nothing.
if [ "$status" -ne 0 ]; then
    for core in "$home"/core "$home"/core.[0-9]*; do
        [ -f "$core" ] || continue
        if ! command -v gdb >/dev/null 2>&1; then
            echo "run-test: a process died of a signal; install gdb for its backtrace" >&2
            break
        fi
        # The executable is the first file mapped in the core (its name in the core may be cut).
        exe=$(gdb -batch -nx -q -ex "info proc mappings" -c "$core" 2>/dev/null |
            awk '$1 ~ /^0x/ && $5 ~ /^\// { print $5; exit }')
        echo "=== backtrace: ${exe:-unknown executable} ($(basename "$core")) ===" >&2
        gdb -batch -nx -q -ex "set pagination off" -ex "echo --- the thread that died ---\n" -ex "bt" \
            -ex "echo --- every thread ---\n" -ex "thread apply all bt" ${exe:+"$exe"} -c "$core" 2>&1 |
            grep -v -e '^\[New LWP' -e '^warning: Section .\.reg-xstate' -e "^warning: Can't open file" >&2
        echo "=== end of backtrace ===" >&2
    done
fi
exit "$status"
