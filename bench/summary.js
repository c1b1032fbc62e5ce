#!/usr/bin/env node
// Summarises the JSON lines bench/compare.sh collected: the fastest run of each timing, the worst
// run of each UI-thread probe, set against the speed and memory goals.
'use strict';
const fs = require('fs');
const lines = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
const runs = (name) => lines.filter((l) => l.bench === name && l.ok !== false);
const get = (obj, key) => key.split('.').reduce((o, k) => (o == null ? undefined : o[k]), obj);
const best = (name, key) => Math.min(...runs(name).map((r) => get(r, key)).filter((v) => v !== undefined));
const worst = (name, key) => Math.max(...runs(name).map((r) => get(r, key)).filter((v) => v !== undefined));
const any = (name) => runs(name)[0] || {};
const ms = (v) => `${v.toFixed(0)} ms`;
const mb = (kb) => `${(kb / 1024).toFixed(0)} MB`;
const verdict = (ok) => (ok ? 'met' : 'MISSED');

const contents = any('folder-contents');
const text = best('folder-contents', 'text.wall_ms'), cat = best('cat', 'wall_ms');
const peak = best('folder-contents', 'text.peak_rss_kb');
console.log(`folder contents text: ${ms(text)} (cpu ${ms(best('folder-contents', 'text.cpu_ms'))}) vs cat ${ms(cat)}` +
    ` = ${(text / cat).toFixed(2)}x [goal <= 1.5x: ${verdict(text <= 1.5 * cat)}]`);
console.log(`  ${contents.files} files, output ${mb(contents.output_bytes / 1024)} UTF-8;` +
    ` peak RSS ${mb(peak)} = ${(peak * 1024 / contents.output_bytes).toFixed(2)}x output` +
    ` [goal < 3x: ${verdict(peak * 1024 < 3 * contents.output_bytes)}]`);
console.log(`  page call built from the files: ${ms(best('folder-contents', 'script.wall_ms'))}` +
    ` = ${(best('folder-contents', 'script.wall_ms') / cat).toFixed(2)}x cat`);
const sendPeak = best('ui-probe-send', 'send.peak_rss_kb');
console.log(`sending the folder: UI thread longest block ${ms(worst('ui-probe-send', 'max_blocked_ms'))}` +
    ` [goal <= 50 ms: ${verdict(worst('ui-probe-send', 'max_blocked_ms') <= 50)}], peak ${mb(sendPeak)}` +
    ` = ${(sendPeak * 1024 / contents.output_bytes).toFixed(2)}x the text [goal <= 2x: ${verdict(sendPeak * 1024 <= 2 * contents.output_bytes)}],` +
    ` ${mb(any('ui-probe-send').rss_before_kb)} before, ${mb(any('ui-probe-send').rss_after_kb)} after`);
const structure = best('folder-structure', 'text.wall_ms'), tree = best('tree-a', 'wall_ms');
console.log(`folder structure text: ${ms(structure)} vs tree -a ${ms(tree)} = ${(structure / tree).toFixed(2)}x` +
    ` [goal <= 1x: ${verdict(structure <= tree)}]`);

const ours = best('diff-ours-none', 'total.wall_ms'), ref = best('diff-reference', 'total.wall_ms');
const same = any('diff-ours-none').sha256 === any('diff-reference').sha256;
console.log(`diff, no deadline: ours ${ms(ours)} vs reference ${ms(ref)} = ${(ref / ours).toFixed(1)}x faster` +
    ` [goal >= 5x: ${verdict(ref >= 5 * ours)}]; same result: ${same ? 'yes' : 'NO'}` +
    ` (${any('diff-reference').insertions} insertions, ${any('diff-reference').deletions} deletions)`);
console.log(`  the program's computeDiffInfo (1 s deadline): ${ms(best('diff-ours-program', 'compute_diff_info.wall_ms'))}`);
const distinct = any('diff-distinct-program');
console.log(`  every line different: ${ms(best('diff-distinct-program', 'compute_diff_info.wall_ms'))},` +
    ` ${distinct.deletions} deletions / ${distinct.insertions} insertions` +
    ` [goal <= 1500 ms: ${verdict(best('diff-distinct-program', 'compute_diff_info.wall_ms') <= 1500)}]`);

const backup = best('backup-restore', 'backup.wall_ms'), zip = best('zip', 'wall_ms');
const restore = best('backup-restore', 'restore.wall_ms'), unzip = best('unzip', 'wall_ms');
console.log(`zip backup: ${ms(backup)} vs zip -r -6 ${ms(zip)} = ${(backup / zip).toFixed(2)}x [goal <= 1x: ${verdict(backup <= zip)}]`);
const replacing = best('unzip-replacing', 'wall_ms');
console.log(`restore: ${ms(restore)} vs unzip ${ms(unzip)} = ${(restore / unzip).toFixed(2)}x [goal <= 1x: ${verdict(restore <= unzip)}]`);
console.log(`  vs rm -rf of the old tree + unzip ${ms(replacing)} = ${(restore / replacing).toFixed(2)}x`);

const save = best('history', 'save.wall_ms'), load = best('history', 'load.wall_ms');
console.log(`history of ${any('history').entries} entries (${mb(any('history').file_bytes / 1024)}): save ${ms(save)},` +
    ` load ${ms(load)}; cp + sync of as many bytes ${ms(best('cp-sync', 'wall_ms'))}` +
    ` [goal save <= 1.5x: ${verdict(save <= 1.5 * best('cp-sync', 'wall_ms'))}]`);

for (const [name, what] of [['ui-probe-backup', 'a backup of the tree'], ['ui-probe-apply', 'an answer with 50 files'],
    ['ui-probe-apply-files', 'an answer with 5,000 files'], ['ui-probe-apply-large', 'an answer of one 100 MB file']]) {
    if (!runs(name).length)
        continue;
    const blocked = worst(name, 'max_blocked_ms');
    const r = any(name);
    const size = r.files && r.file_kb ? ` (${r.files} x ${r.file_kb} KB: ${ms(get(r, 'apply.wall_ms') || 0)},` +
        ` peak ${mb(get(r, 'apply.peak_rss_kb') || 0)})` : '';
    console.log(`UI thread during ${what}: longest block ${ms(blocked)}, longest busy ${ms(worst(name, 'max_busy_ms') || 0)}` +
        `${name.startsWith('ui-probe-apply') ? size : ''} [goal <= 50 ms: ${verdict(blocked <= 50)}]`);
    // Then its card: the panel opened again with the card expanded, and the card read to its end.
    const opened = worst(name, 'open_and_expand_max_busy_ms');
    const read = worst(name, 'scroll_to_end_max_busy_ms');
    if (name.startsWith('ui-probe-apply') && Number.isFinite(opened) && Number.isFinite(read))
        console.log(`  its card opened and expanded: ${ms(get(r, 'open_and_expand.wall_ms') || 0)}, longest busy ${ms(opened)},` +
            ` ${r.open_and_expand_rows_made} rows made; read to its last row: longest busy ${ms(read)}` +
            ` [goal <= 50 ms: ${verdict(opened <= 50 && read <= 50)}]`);
}
