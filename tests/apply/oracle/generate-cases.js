#!/usr/bin/env node
// Writes diff cases with the reference package's answers, one JSON object per line.
//   node generate-cases.js --seed N --out FILE [--scale S]
// Kinds of line:
//   {"k":"diff","id","a","b","d0","s0","d1","s1"}: [[op,len]...] lists of diff_main(a, b) with
//       Diff_Timeout 0 ("d0") and with a far-off deadline that turns the half-match speed-up on
//       ("d1"); "s0" and "s1" are those after diff_cleanupSemantic.
//   {"k":"cleanup","id","in":[[op,text]...],"m":[...],"l":[...],"s":[...]}
//       diff_cleanupMerge, diff_cleanupSemanticLossless and diff_cleanupSemantic of "in".
// Results are [op, length] pairs: their texts follow from the inputs, which keeps the file small.
// A text holding an unpaired surrogate is written as an array of UTF-16 code units.
'use strict';
const fs = require('fs');
const path = require('path');
const DiffMatchPatch = require(path.join(__dirname, 'node_modules', 'diff-match-patch'));

const args = process.argv.slice(2);
function arg(name, fallback) {
    const i = args.indexOf('--' + name);
    return i >= 0 ? args[i + 1] : fallback;
}
const seed = Number(arg('seed', '20240611'));
const outFile = arg('out', path.join(__dirname, 'golden-cases.jsonl'));
const scale = Number(arg('scale', '1'));

// mulberry32: small, seedable, the same on every node version.
let state = seed >>> 0;
function random() {
    state = (state + 0x6D2B79F5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const int = (n) => Math.floor(random() * n);
const pick = (list) => list[int(list.length)];

function wellFormed(s) {
    for (let i = 0; i < s.length; i++) {
        const c = s.charCodeAt(i);
        if (c >= 0xD800 && c <= 0xDBFF) {
            const d = s.charCodeAt(i + 1);
            if (!(d >= 0xDC00 && d <= 0xDFFF)) return false;
            i++;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}
function encodeText(s) {
    if (wellFormed(s)) return s;
    const units = [];
    for (let i = 0; i < s.length; i++) units.push(s.charCodeAt(i));
    return units;
}
const lengths = (diffs) => diffs.map((d) => [d[0], d[1].length]);
const copyDiffs = (diffs) => diffs.map((d) => new DiffMatchPatch.Diff(d[0], d[1]));

// Pieces that random texts are made of.
const ALPHABETS = [
    'ab', 'abc', 'ab \n', 'xyz\n\n', 'a b.c,d\n',
    'abcdefghijklmnopqrstuvwxyz ', 'ABC abc 123 .;:-_\t\n',
];
const SPECIALS = ['\u00A0', '\u0085', '\uFEFF', '\u2028', '\u3000', '\r\n', '\r', '\t', '\u00E9', '\u0301'];
const CJK = '\u4E2D\u6587\u5B57\u8A9E\u65E5\u672C\u4EBA\u7684\u662F\u4E0D\u5728\u4E86\u3002\uFF0C';
const EMOJI = ['\u{1F600}', '\u{1F601}', '\u{1F602}', '\u{1F680}', '\u{1F44D}', '\u{20000}', '\u{1D11E}'];
const CODE_LINES = [
    'int main() {', '}', '    return 0;', '    if (x > 0) {', '    } else {', '        x = x - 1;',
    '#include <stdio.h>', '', '// comment', '    printf("%d\\n", x);', 'def f(a, b):', '    pass',
    'class Foo:', '    def __init__(self):', '        self.x = 1', 'const a = [1, 2, 3];',
    'function g() { return a.map((v) => v * 2); }', '\tindented with a tab', '    // TODO',
    'for (let i = 0; i < n; i++) {', '        total += values[i];', 'import os', 'export default g;',
];

function randomChars(n, alphabet) {
    let s = '';
    for (let i = 0; i < n; i++) s += alphabet[int(alphabet.length)];
    return s;
}
function randomMixed(n) {
    let s = '';
    while (s.length < n) {
        const r = random();
        if (r < 0.55) s += randomChars(1 + int(4), 'abcdefgh ij\n.,');
        else if (r < 0.7) s += pick(SPECIALS);
        else if (r < 0.85) s += CJK[int(CJK.length)];
        else s += pick(EMOJI);
    }
    return s;
}
function randomCode(lines, crlf) {
    const out = [];
    for (let i = 0; i < lines; i++) {
        let line = pick(CODE_LINES);
        if (random() < 0.1) line += ' ' + randomChars(1 + int(8), 'abcxyz_0123');
        if (random() < 0.03) line += pick(SPECIALS).replace(/[\r\n]/g, '');
        if (random() < 0.02) line += pick(EMOJI);
        out.push(line);
    }
    return out.join(crlf ? '\r\n' : '\n') + (random() < 0.7 ? (crlf ? '\r\n' : '\n') : '');
}

// Splits into code points so edits never cut a surrogate pair of the input texts.
const points = (s) => Array.from(s);

function mutateChars(text, edits, source) {
    let p = points(text);
    for (let e = 0; e < edits; e++) {
        const at = int(p.length + 1);
        const r = random();
        if (r < 0.35) {
            p.splice(at, 0, ...points(source(1 + int(6))));
        } else if (r < 0.7) {
            p.splice(at, 1 + int(6));
        } else {
            p.splice(at, 1 + int(4), ...points(source(1 + int(4))));
        }
    }
    return p.join('');
}

function mutateLines(text, edits, makeLine) {
    const sep = text.includes('\r\n') ? '\r\n' : '\n';
    const lines = text.split(sep);
    for (let e = 0; e < edits; e++) {
        const at = int(lines.length + 1);
        const r = random();
        if (r < 0.25) lines.splice(at, 0, makeLine());
        else if (r < 0.45) lines.splice(at, 1 + int(3));
        else if (r < 0.65) lines.splice(at, 1, makeLine());
        else if (r < 0.8 && lines[at] !== undefined) lines[at] = mutateChars(lines[at], 1 + int(2), (n) => randomChars(n, 'abc xyz(){};'));
        else if (r < 0.9 && at < lines.length) lines.splice(at, 0, lines[at]);
        else if (at + 1 < lines.length) [lines[at], lines[at + 1]] = [lines[at + 1], lines[at]];
    }
    let out = lines.join(sep);
    if (random() < 0.05) out = out.replace(/\n/g, '\r\n').replace(/\r\r\n/g, '\r\n');
    return out;
}

const cases = [];
let counter = 0;

function addDiff(a, b, tag) {
    const c = {k: 'diff', id: `${tag}-${counter++}`, a: encodeText(a), b: encodeText(b)};
    for (const t of [0, 1]) {
        const dmp = new DiffMatchPatch();
        // 1: half-match on, with a deadline too far away to matter.
        dmp.Diff_Timeout = t === 0 ? 0 : 1e6;
        const d = dmp.diff_main(a, b);
        c['d' + t] = lengths(d);
        dmp.diff_cleanupSemantic(d);
        c['s' + t] = lengths(d);
    }
    cases.push(c);
}

// An empty entry followed by an empty equality makes the reference loop for ever in its lossless
// pass; its own diffs never hold that, so such lists are left out.
function hangsReference(diffs) {
    for (let i = 0; i + 1 < diffs.length; i++)
        if (diffs[i][1] === '' && diffs[i + 1][0] === 0 && diffs[i + 1][1] === '') return true;
    return false;
}

function addCleanup(input, tag) {
    if (hangsReference(input)) return;
    const dmp = new DiffMatchPatch();
    const result = {k: 'cleanup', id: `${tag}-${counter++}`, in: input.map((d) => [d[0], encodeText(d[1])])};
    try {
        let x = copyDiffs(input);
        dmp.diff_cleanupMerge(x);
        result.m = lengths(x);
        x = copyDiffs(input);
        dmp.diff_cleanupSemanticLossless(x);
        result.l = lengths(x);
        x = copyDiffs(input);
        dmp.diff_cleanupSemantic(x);
        result.s = lengths(x);
    } catch (e) {
        return; // the reference throws on a few malformed lists; nothing to compare
    }
    cases.push(result);
}

// Hand-picked cases: the classic ones and the boundaries the program meets.
const HAND = [
    ['', ''], ['abc', ''], ['', 'abc'], ['abc', 'abc'], ['abc', 'ab123c'], ['a123bc', 'abc'],
    ['abc', 'a123b456c'], ['a123b456c', 'abc'], ['a', 'b'], ['Apples are a fruit.', 'Bananas are also fruit.'],
    ['ax\t', '\u0680x\u0000'], ['1ayb2', 'abxab'], ['abcy', 'xaxcxabc'],
    ['ABCDa=bcd=efghijklmnopqrsEFGHIJKLMNOefg', 'a-bcd-efghijklmnopqrs'],
    ['a [[Pennsylvania]] and [[New', ' and [[Pennsylvania]]'],
    ['1234567890', 'a345678z'], ['a345678z', '1234567890'], ['abc56789z', '1234567890'],
    ['121231234123451234123121', 'a1234123451234z'], ['x-=-=-=-=-=-=-=-=-=-=-=-=', 'xx-=-=-=-=-=-=-='],
    ['-=-=-=-=-=-=-=-=-=-=-=-=y', '-=-=-=-=-=-=-=yy'], ['qHilloHelloHew', 'xHelloHeHulloy'],
    ['1234567890\n'.repeat(13), 'abcdefghij\n'.repeat(13)], ['1234567890'.repeat(13), 'abcdefghij'.repeat(13)],
    ['1234567890\n'.repeat(13), 'abcdefghij\n1234567890\n1234567890\n1234567890\nabcdefghij\n1234567890\n1234567890\n1234567890\nabcdefghij\n1234567890\n1234567890\n1234567890\nabcdefghij\n'],
    ['line one\r\nline two\r\n', 'line one\nline two\n'], ['a\r\nb\r\nc', 'a\nb\r\nc\r\n'],
    ['x\u00A0y', 'x y'], ['x\u0085y', 'x\ny'], ['\uFEFFhello', 'hello'], ['hello\u2028world', 'hello world'],
    ['\u{1F600}', '\u{1F601}'], ['a\u{1F600}b', 'a\u{1F601}b'], ['\u{1F600}\u{1F600}', '\u{1F600}'],
    ['\u4E2D\u6587', '\u4E2D\u6587\u5B57'], ['\u65E5\u672C\u8A9E\u306E\u6587', '\u65E5\u672C\u306E\u8A9E\u6587'],
    ['\uD83D', '\uD83D\uDE00'],
    ['The cat sat.\n\nThe dog ran.\n', 'The cat sat.\n\nA dog ran away.\n\n'],
    ['one\n\ntwo\n\nthree', 'one\n\n2\n\nthree'],
];

function buildCases() {
    for (const [a, b] of HAND) addDiff(a, b, 'hand');
    // Lines named like object properties are plain lines too.
    const props = [];
    for (let i = 0; i < 30; i++) props.push('row ' + i);
    addDiff(props.join('\n') + '\n__proto__', props.slice(3).join('\n') + '\nx\n__proto__\n__proto__', 'hand-proto');
    addDiff('constructor\n' + props.join('\n') + '\ntoString', props.join('\n') + '\nconstructor\ntoString\nvalueOf', 'hand-proto');

    const n = (k) => Math.max(1, Math.round(k * scale));

    // Short texts from small alphabets: the character-level paths and every clean-up rule.
    for (let i = 0; i < n(160); i++) {
        const alphabet = pick(ALPHABETS);
        const a = randomChars(int(30), alphabet);
        const b = random() < 0.5 ? randomChars(int(30), alphabet) : mutateChars(a, 1 + int(4), (k) => randomChars(k, alphabet));
        addDiff(a, b, 'short');
    }
    // Mixed Unicode: CRLF, no-break and next-line spaces, BOM, CJK and surrogate pairs.
    for (let i = 0; i < n(80); i++) {
        const a = randomMixed(int(120));
        const b = mutateChars(a, 1 + int(6), randomMixed);
        addDiff(a, b, 'unicode');
    }
    // Lengths around the line-mode threshold of 100 units.
    for (let i = 0; i < n(60); i++) {
        const len1 = 95 + int(11);
        const a = randomCode(12, random() < 0.3).slice(0, len1).padEnd(len1, 'z');
        let b = mutateChars(a, 1 + int(3), (k) => randomChars(k, 'abc \n;'));
        const len2 = 95 + int(11);
        b = b.length > len2 ? b.slice(0, len2) : b.padEnd(len2, '\n');
        addDiff(a, b, 'near100');
    }
    // Code files of tens to hundreds of lines.
    for (let i = 0; i < n(70); i++) {
        const crlf = random() < 0.25;
        const a = randomCode(10 + int(200), crlf);
        const b = mutateLines(a, 1 + int(12), () => pick(CODE_LINES));
        addDiff(a, b, 'code');
    }
    // Thousands of lines.
    for (let i = 0; i < n(4); i++) {
        const a = randomCode(2000 + int(2000), random() < 0.3);
        const b = mutateLines(a, 20 + int(60), () => pick(CODE_LINES) + ' ' + randomChars(4, 'abcdef'));
        addDiff(a, b, 'long');
    }
    // Past the 40000 / 65535 distinct-line limits of line mode.
    if (scale >= 1) {
        const numbered = (from, to, prefix) => {
            const out = [];
            for (let i = from; i < to; i++) out.push(prefix + i.toString(36));
            return out;
        };
        const a = numbered(0, 40500, '').join('\n');
        const b = numbered(0, 39000, '').concat(numbered(0, 27000, 'n'), numbered(39000, 40500, '')).join('\n');
        addDiff(a, b, 'manylines');
    }

    // Hand-made diff lists for the clean-up functions.
    const D = -1, I = 1, E = 0;
    const HAND_CLEANUP = [
        [], [[D, 'ab'], [I, 'cd'], [E, '12'], [D, 'e']], [[D, 'abc'], [I, 'ABC'], [E, '1234'], [D, 'wxyz']],
        [[D, 'a'], [E, 'b'], [D, 'c']], [[D, 'ab'], [E, 'cd'], [D, 'e'], [E, 'f'], [I, 'g']],
        [[I, '1'], [E, 'A'], [D, 'B'], [I, '2'], [E, '_'], [I, '1'], [E, 'A'], [D, 'B'], [I, '2']],
        [[E, 'The c'], [D, 'ow and the c'], [E, 'at.']], [[D, 'abcxx'], [I, 'xxdef']],
        [[D, 'abcxxx'], [I, 'xxxdef']], [[D, 'xxxabc'], [I, 'defxxx']],
        [[D, 'abcd1212'], [I, '1212efghi'], [E, '----'], [D, 'A3'], [I, '3BC']],
        [[E, 'AAA\r\n\r\nBBB'], [I, '\r\nDDD\r\n\r\nBBB'], [E, '\r\nEEE']],
        [[E, 'AAA\r\nBBB'], [I, ' DDD\r\nBBB'], [E, ' EEE']], [[E, 'The c'], [I, 'ow and the c'], [E, 'at.']],
        [[E, 'The-c'], [I, 'ow-and-the-c'], [E, 'at.']], [[E, 'a'], [D, 'a'], [E, 'ax']],
        [[E, 'xa'], [D, 'a'], [E, 'a']], [[E, 'The xxx. The '], [I, 'zzz. The '], [E, 'yyy.']],
        [[E, 'a'], [D, 'b'], [I, 'c']], [[E, 'a'], [E, 'b'], [E, 'c']], [[D, 'a'], [D, 'b'], [D, 'c']],
        [[I, 'a'], [I, 'b'], [I, 'c']], [[D, 'a'], [I, 'b'], [D, 'c'], [I, 'd'], [E, 'e'], [E, 'f']],
        [[D, 'a'], [I, 'abc'], [D, 'dc']], [[E, 'x'], [D, 'a'], [I, 'abc'], [D, 'dc'], [E, 'y']],
        [[E, 'a'], [I, 'ba'], [E, 'c']], [[E, 'c'], [I, 'ab'], [E, 'a']], [[E, 'a'], [D, 'b'], [E, 'c'], [D, 'ac'], [E, 'x']],
        [[E, 'x'], [D, 'ca'], [E, 'c'], [D, 'b'], [E, 'a']], [[E, 'a'], [I, ''], [D, ''], [E, 'b'], [I, 'c'], [I, ''], [E, '']],
        [[E, 'x'], [D, '\uDE00'], [I, '\uDE01'], [E, 'y']], [[E, ''], [I, 'a'], [E, 'b']],
        [[D, ''], [I, 'abc'], [E, 'x']], [[D, 'abc'], [I, ''], [E, 'x']],
    ];
    for (const list of HAND_CLEANUP) addCleanup(list, 'hand-cleanup');

    // Random lists, short texts, some empty: quirk paths of every clean-up.
    const pieces = ['', 'a', 'b', 'ab', 'ba', 'abc', ' ', '\n', '\r\n', 'x y', '.', 'a\n\nb', '\u00A0', 'aaaa', 'xyz '];
    for (let i = 0; i < n(300); i++) {
        const list = [];
        const count = 1 + int(10);
        for (let j = 0; j < count; j++) {
            const op = pick([-1, 0, 1]);
            let text = pick(pieces);
            if (random() < 0.3) text += pick(pieces);
            list.push([op, text]);
        }
        addCleanup(list, 'random-cleanup');
    }
}

buildCases();
const out = fs.createWriteStream(outFile);
for (const c of cases) out.write(JSON.stringify(c) + '\n');
out.end(() => console.log(`${cases.length} cases (seed ${seed}) written to ${outFile}`));
