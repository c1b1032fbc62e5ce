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

# Root ignores file modes, which hides faults a user meets: the suite runs once more as an
# unprivileged user over the same build, from a folder of its own for ctest's logs and the
# screenshots.
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --reset-env)
    if "${as_user[@]}" test -r "$PWD/CTestTestfile.cmake" -a -x "$PWD/src/tavrelune"; then
        user_dir=$(mktemp -d /tmp/tavrelune-user-tests-XXXXXX)
        trap 'rm -rf "$user_dir"' EXIT
        printf 'subdirs("%s")\n' "$PWD" >"$user_dir/CTestTestfile.cmake"
        chown -R 65534:65534 "$user_dir"
        chmod 755 "$user_dir"
        echo "test: the suite again, as an unprivileged user"
        (cd "$user_dir" && "${as_user[@]}" env TAVRELUNE_TEST_SCREENSHOTS="$user_dir/screenshots" \
            ctest --output-on-failure -j "$(nproc)" --timeout 600)
    else
        echo "test: SKIPPED the run as an unprivileged user: $PWD is not readable by uid 65534" >&2
    fi
fi
