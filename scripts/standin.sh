# Sourced by run.sh: start_standin starts the local stand-in service in the background and exports
# the program's settings that point at it (TAVRELUNE_*); standin_pid is its process.
#
# It keeps one port across runs, so addresses the program stores (pinned tabs, favourites and
# their bindings on the demo chat) still work after a restart: the port of the last run, else a
# fixed default, and a free one only when those are taken; the port used is remembered.
standin_default_port=47610

start_standin() {
    local program="${TAVRELUNE_STANDIN_PROGRAM:-build/tools/standin-service/tavrelune-standin}"
    local state_dir="${XDG_STATE_HOME:-$HOME/.local/state}/tavrelune"
    local port_file="$state_dir/standin-port"
    # Its signing secret too, so the sign-in a token holds survives a restart (until it expires).
    local secret_file="$state_dir/standin-secret"
    local remembered="" port env_file
    if [ -r "$port_file" ]; then
        remembered=$(head -c 16 "$port_file" | tr -dc '0-9')
    fi
    for port in $remembered $standin_default_port 0; do
        env_file=$(mktemp)
        "$program" --port "$port" --print-env --secret-file "$secret_file" >"$env_file" &
        standin_pid=$!
        # It prints its settings once listening, and exits at once when the port is taken.
        for _ in $(seq 1 100); do
            { [ -s "$env_file" ] || ! kill -0 "$standin_pid" 2>/dev/null; } && break
            sleep 0.1
        done
        if [ -s "$env_file" ] && kill -0 "$standin_pid" 2>/dev/null; then
            set -a
            . "$env_file"
            set +a
            rm -f "$env_file"
            mkdir -p "$state_dir"
            echo "${TAVRELUNE_WEB_SERVICE_BASE_URL##*:}" >"$port_file"
            return 0
        fi
        rm -f "$env_file"
        kill "$standin_pid" 2>/dev/null || true
        wait "$standin_pid" 2>/dev/null || true
        standin_pid=""
    done
    echo "run: the stand-in service could not be started" >&2
    return 1
}
