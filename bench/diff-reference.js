#!/usr/bin/env node
// Times the reference diff-match-patch package (npm 1.0.5) on the pair given to `tavrelune-bench diff`,
// and prints the same counts and digest, so the two results can be compared entry for entry.
//   node bench/diff-reference.js OLD NEW [--timeout SECONDS]     (default 0: no deadline)
// The package is taken from tests/apply/oracle/node_modules (`npm ci` there) or DMP_MODULE.
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const args = process.argv.slice(2);
const at = args.indexOf('--timeout');
const timeout = at >= 0 ? Number(args.splice(at, 2)[1]) : 0;
if (args.length !== 2 || !(timeout >= 0)) {
    console.error('usage: node diff-reference.js OLD NEW [--timeout SECONDS]');
    process.exit(2);
}
const modulePath =
    process.env.DMP_MODULE || path.join(__dirname, '..', 'tests', 'apply', 'oracle', 'node_modules', 'diff-match-patch');
const DiffMatchPatch = require(modulePath);

const oldText = fs.readFileSync(args[0], 'utf8');
const newText = fs.readFileSync(args[1], 'utf8');
const dmp = new DiffMatchPatch();
dmp.Diff_Timeout = timeout;

function phase(work) {
    const cpu = process.cpuUsage();
    const start = process.hrtime.bigint();
    const value = work();
    const wallMs = Number(process.hrtime.bigint() - start) / 1e6;
    const used = process.cpuUsage(cpu);
    return {value, sample: {wall_ms: wallMs, cpu_ms: (used.user + used.system) / 1000}};
}

const main = phase(() => dmp.diff_main(oldText, newText, true));
const diffs = main.value;
const cleanup = phase(() => dmp.diff_cleanupSemantic(diffs));

const out = {bench: 'diff-reference', timeout_s: timeout, old_chars: oldText.length, new_chars: newText.length};
out.diff_main = main.sample;
out.cleanup_semantic = cleanup.sample;
out.total = {
    wall_ms: main.sample.wall_ms + cleanup.sample.wall_ms,
    cpu_ms: main.sample.cpu_ms + cleanup.sample.cpu_ms,
    peak_rss_kb: process.resourceUsage().maxRSS,
};
let insertions = 0, deletions = 0, equalities = 0;
const hash = crypto.createHash('sha256');
for (const [op, text] of diffs) {
    // Per entry "op<TAB>length<LF>" and the text as UTF-16LE, as tavrelune-bench computes it.
    hash.update(`${op}\t${text.length}\n`);
    hash.update(Buffer.from(text, 'utf16le'));
    if (text.length === 0) continue;
    if (op === 1) insertions++;
    else if (op === -1) deletions++;
    else equalities++;
}
Object.assign(out, {entries: diffs.length, insertions, deletions, equalities, sha256: hash.digest('hex'), ok: true});
for (const key of ['diff_main', 'cleanup_semantic', 'total'])
    console.log(`  ${key}: wall ${out[key].wall_ms.toFixed(1)} ms, cpu ${out[key].cpu_ms.toFixed(1)} ms`);
for (const key of ['entries', 'insertions', 'deletions', 'equalities', 'sha256']) console.log(`  ${key}: ${out[key]}`);
console.log(JSON.stringify(out));
