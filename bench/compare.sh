#!/usr/bin/env bash
# Makes the data sets once, then runs tavrelune-bench beside cat, zip -r -6 / unzip and the
# reference diff package on them; prints every run and a summary against the goals.
#   bench/compare.sh BUILD_DIR WORK_DIR [--small] [--runs N]
# --small makes a tenth of the data (a quick check); each measurement is repeated N times (3) and
# the fastest run is kept. Needs node, npm, zip, unzip, tree and GNU time (/usr/bin/time); it says
# at its start which of them are missing.
set -euo pipefail
# Everything the runs below call, checked before any data is made: a missing tool would otherwise
# stop the comparison halfway, after minutes of work.
here=$(cd "$(dirname "$0")" && pwd)
needs="node:nodejs zip:zip unzip:unzip tree:tree /usr/bin/time:time"
# npm only fetches the reference diff package, once.
[ -f "$here/../tests/apply/oracle/node_modules/diff-match-patch/package.json" ] || needs+=" npm:npm"
missing=()
for need in $needs; do
    command -v "${need%%:*}" >/dev/null 2>&1 || missing+=("${need##*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "compare.sh: missing ${missing[*]}; install with: apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
fi
build=$(cd "${1:?usage: compare.sh BUILD_DIR WORK_DIR [--small] [--runs N]}" && pwd)
mkdir -p "${2:?usage: compare.sh BUILD_DIR WORK_DIR [--small] [--runs N]}"
work=$(cd "$2" && pwd)
shift 2
files=20000 size_mb=170 lines=200000 runs=3
while [ $# -gt 0 ]; do
    case "$1" in
        --small) files=2000 size_mb=17 lines=20000 ;;
        --runs) runs=$2; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
bench="$build/bench/tavrelune-bench"
oracle="$here/../tests/apply/oracle"
[ -f "$oracle/node_modules/diff-match-patch/package.json" ] ||
    (cd "$oracle" && npm ci --no-audit --no-fund --silent)
results="$work/results.jsonl"
: > "$results"

tree="$work/tree"
[ -d "$tree" ] || "$bench" generate tree "$tree" --files "$files" --size-mb "$size_mb"
[ -f "$work/old.txt" ] || "$bench" generate diff-pair "$work/old.txt" "$work/new.txt" --lines "$lines" --change 1%
# Every line different: past the line mode's limit, where the deadline decides the result.
[ -f "$work/old-distinct.txt" ] ||
    "$bench" generate diff-pair "$work/old-distinct.txt" "$work/new-distinct.txt" --lines "$lines" --change 1% --distinct 0

# Every measured step starts with no dirty pages left by the one before, so none of them pays for
# another's writes being flushed.
settle() { sync; }

# NAME COMMAND...: wall, CPU (children included) and peak RSS of an outside tool, as a JSON line.
tool() {
    local name=$1; shift
    settle
    local t0=$EPOCHREALTIME
    /usr/bin/time -o "$work/time.txt" -f '%U %S %M' "$@"
    local t1=$EPOCHREALTIME
    local user sys rss
    read -r user sys rss < <(tail -n 1 "$work/time.txt")
    local line
    line=$(awk -v n="$name" -v a="$t0" -v b="$t1" -v u="$user" -v s="$sys" -v r="$rss" 'BEGIN {
        printf "{\"bench\":\"%s\",\"wall_ms\":%.1f,\"cpu_ms\":%.1f,\"peak_rss_kb\":%d}", n, (b-a)*1000, (u+s)*1000, r }')
    echo "$line"
    echo "$line" >> "$results"
}
# NAME COMMAND...: a tavrelune-bench run (or the reference script); keeps its JSON line under NAME.
ours() {
    local name=$1; shift
    settle
    "$@" | tee "$work/out.txt"
    tail -n 1 "$work/out.txt" | node -e '
        let s = ""; process.stdin.on("data", (d) => (s += d)).on("end", () => {
            const j = JSON.parse(s); j.bench = process.argv[1]; console.log(JSON.stringify(j)); });' "$name" >> "$results"
}

for i in $(seq "$runs"); do
    echo "== run $i of $runs"
    # Both read the files in the folders' sorted order, from a warm page cache.
    tool cat sh -c 'cd "$1" && find . -type f -print0 | sort -z | xargs -0 cat > "$2"' _ "$tree" "$work/cat.out"
    rm -f "$work/cat.out"
    ours folder-contents "$bench" folder-contents "$tree"
    ours ui-probe-send "$bench" ui-probe send "$tree"
    tool tree-a sh -c 'tree -a "$1" > /dev/null' _ "$tree"
    ours folder-structure "$bench" folder-structure "$tree"

    ours diff-ours-none "$bench" diff "$work/old.txt" "$work/new.txt" --deadline none
    ours diff-ours-program "$bench" diff "$work/old.txt" "$work/new.txt"
    ours diff-reference node "$here/diff-reference.js" "$work/old.txt" "$work/new.txt"
    ours diff-distinct-program "$bench" diff "$work/old-distinct.txt" "$work/new-distinct.txt"

    rm -f "$work/ref.zip"; rm -rf "$work/unzipped" "$work/unzipped-over"
    tool zip sh -c 'cd "$1" && zip -r -6 -q "$2" .' _ "$tree" "$work/ref.zip"
    tool unzip unzip -q "$work/ref.zip" -d "$work/unzipped"
    # A restore replaces what is there: the same with the old files (on disk, not just cached) removed first.
    cp -a "$tree" "$work/unzipped-over"
    tool unzip-replacing sh -c 'rm -rf "$1" && unzip -q "$2" -d "$1"' _ "$work/unzipped-over" "$work/ref.zip"
    ours backup-restore "$bench" backup-restore "$tree" --work "$work"

    ours history "$bench" history 1000
    # The same number of bytes written durably by the tools.
    head -c "$(tail -n 1 "$results" | node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>console.log(JSON.parse(s).file_bytes))')" \
        /dev/urandom > "$work/history.bytes"
    tool cp-sync sh -c 'cp "$1" "$2" && sync "$2"' _ "$work/history.bytes" "$work/history.copy"
    rm -f "$work/history.bytes" "$work/history.copy"
    ours ui-probe-backup "$bench" ui-probe backup "$tree"
    ours ui-probe-apply "$bench" ui-probe apply --files 50
done
# Large answers are measured once: they take a minute or more each.
ours ui-probe-apply-files "$bench" ui-probe apply --files 5000
ours ui-probe-apply-large "$bench" ui-probe apply --files 1 --file-kb 102400
rm -rf "$work/unzipped" "$work/unzipped-over" "$work/ref.zip" "$work/time.txt" "$work/out.txt"

echo "== summary (fastest of $runs runs)"
node "$here/summary.js" "$results"
