#!/usr/bin/env node
// The target words of the list: the words every learner of the list should
// meet, each as a headword or as a derivative of one. Derived offline from
// committed files only:
//
//   vocabulary.tsv   ranks, word classes and bases (vocabulary.mjs)
//   basics.txt       what the learner knows from junior high school
//   forms.tsv        hand corrections of the bases in vocabulary.tsv
//   excluded.tsv     hand exclusions: names, abbreviations, contraction
//                    pieces, offensive words, wiki markup
//   exam_words.txt   exam and TOEIC words rarer than the band, and everyday
//                    words a reviewer named, added by hand
//
// The rule:
//   1. Every word stands for its base: an inflected form for its lemma
//      (provides -> provide, colour -> color), the base ranked by its best
//      form's blended rank. The band is the first BAND (5,000) bases in that
//      order: it holds every word of blended rank up to 6,000 (4,429 bases)
//      and the everyday words just beyond (toe, cloth, curtain, sweep, grip).
//   2. Out go the bases that are not words of class "word" or "function"
//      (interjections, names and abbreviations, non-words), the hand
//      exclusions (loanwords among them: beer, jazz), the basics (the
//      function words a learner knows from junior high among them: the,
//      would, every, so either, whatever and whoever stay), and words of
//      their own shaped as an inflection of a basic (interesting: interest,
//      drinking: drink).
//   3. In come the exam words, by the same exclusions.
// targets.txt lists them one a line, the most frequent first (by the blend of
// their best form, sources.mjs).
//
// With the list, each target not yet in it is placed: under its base when the
// base is a target too (concealment under conceal, preceding under precede)
// and, for a derivative, not more frequent than the base (attention stays a
// headword beside attend), else as a headword of its own; a
// target whose base is a headword goes into that headword's derivatives, and
// a target listed as a derivative of a headword built on it (excel under
// excellent) is to become a headword: base words are headwords.
//
//   node targets.mjs                       write ../../resources/wordlist/targets.txt
//                                          and report the coverage by the list
//   node targets.mjs --band N              a band of N bases, not 5,000
//   node targets.mjs --report DIR          also write DIR/new_headwords.txt (the
//                                          headwords to add, most frequent first),
//                                          DIR/new_headwords_derivs.tsv (headword,
//                                          tab, its derivatives among the targets)
//                                          DIR/existing_headwords_derivs.tsv
//                                          (targets to add to a present headword's
//                                          derivatives) and DIR/promoted_headwords.tsv
//                                          (new headwords now listed as a derivative,
//                                          tab, the headword listing them)
//   node targets.mjs --check               exit 1 unless the list covers every
//                                          target, and report the gaps
//   --list FILE                            the word list (default
//                                          ../../resources/premium_words.json)

import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { blend } from './sources.mjs';

const HERE = dirname(fileURLToPath(import.meta.url));
const ROOT = resolve(HERE, '..', '..');
const DATA = join(ROOT, 'resources', 'wordlist');

export const BAND = 5000;
// A derivative goes under its base unless it is more frequent than the base
// by this factor: a derivative commoner than its base is a headword of its own.
export const OWN_HEADWORD_FACTOR = 1;

function parseArgs(argv) {
  const args = { band: BAND, report: null, check: false, list: join(ROOT, 'resources', 'premium_words.json') };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--band') args.band = Number(argv[++i]);
    else if (a === '--report') args.report = resolve(argv[++i]);
    else if (a === '--check') args.check = true;
    else if (a === '--list') args.list = resolve(argv[++i]);
    else throw new Error(`unknown argument ${a}`);
  }
  if (!(args.band > 0)) throw new Error('--band needs a positive number');
  return args;
}

// Lines without comments (#) and blanks, split at tabs.
function table(file) {
  return readFileSync(join(DATA, file), 'utf8')
    .split('\n')
    .map((l) => l.replace(/#.*/, '').trimEnd())
    .filter((l) => l.trim())
    .map((l) => l.trim().split('\t'));
}

export function readVocabulary(text) {
  const [head, ...lines] = text.split('\n').filter(Boolean);
  const cols = head.split('\t');
  const rows = new Map();
  for (const line of lines) {
    const cells = line.split('\t');
    const r = Object.fromEntries(cols.map((c, i) => [c, cells[i] ?? '']));
    for (const c of ['spoken', 'written', 'blend']) r[c] = r[c] ? Number(r[c]) : null;
    r.related = r.related ? r.related.split(',') : [];
    rows.set(r.word, r);
  }
  return rows;
}

export function loadInputs() {
  const vocabulary = readVocabulary(readFileSync(join(DATA, 'vocabulary.tsv'), 'utf8'));
  const basics = new Set(table('basics.txt').map(([w]) => w));
  const excluded = new Map(table('excluded.tsv').map(([w, why]) => [w, why]));
  const examWords = table('exam_words.txt').map(([w]) => w);
  // forms.tsv: word<TAB>base sets the base of an inflected form; word<TAB>=
  // makes the word one of its own, related to nothing.
  for (const [w, base] of table('forms.tsv')) {
    const r = vocabulary.get(w);
    if (!r) throw new Error(`forms.tsv: ${w} is not in vocabulary.tsv`);
    if (base === '=') Object.assign(r, { lemma: '', form_of: '', related: [] });
    else {
      if (!vocabulary.has(base)) throw new Error(`forms.tsv: base ${base} of ${w} is not in vocabulary.tsv`);
      Object.assign(r, { lemma: base, form_of: '' });
    }
  }
  for (const w of [...basics, ...excluded.keys(), ...examWords])
    if (!vocabulary.has(w)) throw new Error(`${w} is not in vocabulary.tsv: run node vocabulary.mjs`);
  return { vocabulary, basics, excluded, examWords };
}

// The base a word's form leads to in the vocabulary table, following lemma
// after lemma (a loop stops where it would come back).
export function lemmaIn(vocabulary, word) {
  const seen = new Set();
  let w = word;
  while (vocabulary.get(w)?.lemma && !seen.has(w)) {
    seen.add(w);
    w = vocabulary.get(w).lemma;
  }
  return w;
}

export function chooseTargets({ vocabulary, basics, excluded, examWords }, band = BAND) {
  const lemmaOf = (w) => lemmaIn(vocabulary, w);
  const weight = (w) => blend(vocabulary.get(w).spoken, vocabulary.get(w).written);
  // Each base with the blend of its best form.
  const best = new Map();
  for (const r of vocabulary.values()) {
    const l = lemmaOf(r.word);
    best.set(l, Math.min(best.get(l) ?? Infinity, weight(r.word)));
  }
  // Bases in the order of their best form's blended rank; the band takes
  // the first `band` of them, so a base whose forms are spread over several
  // ranks (provide, provides, provided) takes one place, not three.
  const rankOfBase = new Map();
  for (const r of vocabulary.values())
    if (r.blend !== null) rankOfBase.set(lemmaOf(r.word), Math.min(rankOfBase.get(lemmaOf(r.word)) ?? Infinity, r.blend));
  const byRank = [...rankOfBase].sort((a, b) => a[1] - b[1] || (a[0] < b[0] ? -1 : 1));
  const candidates = new Set(byRank.slice(0, band).map(([w]) => w));
  const edge = byRank[Math.min(band, byRank.length) - 1][0];
  const examAdded = examWords.map(lemmaOf).filter((w) => !candidates.has(w));
  for (const w of examAdded) candidates.add(w);

  const reasons = new Map();
  const why = (w) => {
    const r = vocabulary.get(w);
    // A function word is no study word only when it is a basic (the, would,
    // every): either, whatever and whoever are words the learner studies.
    if (r.class !== 'word' && r.class !== 'function') return r.class;
    if (excluded.has(w)) return excluded.get(w);
    if (basics.has(w)) return 'basic';
    const of = r.form_of && lemmaOf(r.form_of);
    if (of && excluded.has(of)) return excluded.get(of);
    if (of && basics.has(of)) return 'form of a basic';
    return '';
  };
  const targets = [];
  for (const w of candidates) {
    const reason = why(w);
    if (reason) reasons.set(w, reason);
    else targets.push(w);
  }
  targets.sort((a, b) => best.get(a) - best.get(b) || (a < b ? -1 : 1));
  return { targets, reasons, best, lemmaOf, edge, examAdded: examAdded.filter((w) => !reasons.has(w)) };
}

// The spoken and written rank of the best form of the band's last base: the
// rarest a target of the band can be (order.mjs scores the exam words no
// lower).
export function bandEdge(inputs, band = BAND) {
  const { vocabulary } = inputs;
  const { edge, lemmaOf } = chooseTargets(inputs, band);
  let best = null;
  for (const r of vocabulary.values()) if (r.blend !== null && lemmaOf(r.word) === edge && (!best || r.blend < best.blend)) best = r;
  return { word: best.word, spoken: best.spoken, written: best.written };
}

// Where each target stands in the list, and where the missing ones go.
export function placeTargets(chosen, records, vocabulary) {
  const { targets, best } = chosen;
  const headwords = new Set(records.map((r) => r.word));
  const derivativeOf = new Map();
  for (const r of records) for (const d of r.derivatives) if (!derivativeOf.has(d)) derivativeOf.set(d, r.word);
  const isTarget = new Set(targets);
  const bases = (w) => {
    const r = vocabulary.get(w);
    return r ? [r.form_of, ...r.related].filter(Boolean) : [];
  };
  const weight = (w) => best.get(w) ?? blend(vocabulary.get(w)?.spoken, vocabulary.get(w)?.written);

  // Targets listed only as a derivative of a headword that is built on them.
  const promoted = targets.filter((t) => !headwords.has(t) && derivativeOf.has(t) && bases(derivativeOf.get(t)).includes(t));
  const promotedSet = new Set(promoted);
  const uncovered = new Set(targets.filter((t) => promotedSet.has(t) || (!headwords.has(t) && !derivativeOf.has(t))));

  // The base a missing target goes under, if any: a target or a headword.
  // An inflection-shaped word goes under its base (preceding: precede); a
  // derivative under the most frequent of its bases that it is not more
  // frequent than (decision: decide, but attention stays apart from attend).
  const parent = new Map();
  const eligible = (t, b) => b !== t && (isTarget.has(b) || headwords.has(b));
  for (const t of uncovered) {
    if (promotedSet.has(t)) continue;
    const form = vocabulary.get(t)?.form_of;
    if (form && eligible(t, form)) {
      parent.set(t, form);
      continue;
    }
    const options = (vocabulary.get(t)?.related ?? [])
      .filter((b) => eligible(t, b) && weight(t) >= weight(b) / OWN_HEADWORD_FACTOR)
      .sort((a, b) => weight(a) - weight(b));
    if (options.length) parent.set(t, options[0]);
  }
  // Follow parents to a root: a new headword, a present headword, or a
  // target present as a derivative (then its headword).
  const rootOf = (t) => {
    const seen = new Set([t]);
    let w = t;
    while (parent.has(w) && !seen.has(parent.get(w))) {
      w = parent.get(w);
      seen.add(w);
    }
    return w;
  };
  const newHeadwords = [];
  const newDerivs = new Map();
  const existingDerivs = new Map();
  const add = (m, k, v) => (m.get(k) ?? m.set(k, []).get(k)).push(v);
  for (const t of targets) {
    if (!uncovered.has(t)) continue;
    const root = rootOf(t);
    if (root === t) newHeadwords.push(t);
    else if (uncovered.has(root)) add(newDerivs, root, t);
    else add(existingDerivs, headwords.has(root) ? root : derivativeOf.get(root), t);
  }
  // A root reached through a chain must itself be a new headword.
  for (const root of newDerivs.keys()) if (!newHeadwords.includes(root)) throw new Error(`internal: ${root} is a root but no headword`);
  const covered = targets.filter((t) => !uncovered.has(t));
  return { covered, promoted, newHeadwords, newDerivs, existingDerivs, headwords, derivativeOf };
}

function main() {
  const args = parseArgs(process.argv.slice(2));
  const inputs = loadInputs();
  const chosen = chooseTargets(inputs, args.band);
  const { targets, reasons, examAdded } = chosen;
  writeFileSync(join(DATA, 'targets.txt'), targets.join('\n') + '\n');
  const byReason = {};
  for (const r of reasons.values()) byReason[r] = (byReason[r] ?? 0) + 1;
  console.log(`band: the ${args.band} most frequent bases; bases left out: ${Object.entries(byReason).sort((a, b) => b[1] - a[1]).map(([r, n]) => `${r} ${n}`).join(', ')}`);
  console.log(`targets: ${targets.length} (${examAdded.length} of them from exam_words.txt) -> resources/wordlist/targets.txt`);

  const records = JSON.parse(readFileSync(args.list, 'utf8'));
  const placed = placeTargets(chosen, records, inputs.vocabulary);
  const { covered, promoted, newHeadwords, newDerivs, existingDerivs } = placed;
  const grouped = [...newDerivs.values()].reduce((n, l) => n + l.length, 0);
  const toExisting = [...existingDerivs.values()].reduce((n, l) => n + l.length, 0);
  console.log(`covered by the list: ${covered.length} (headword or derivative)`);
  console.log(`not covered: ${targets.length - covered.length}: ${newHeadwords.length} new headwords (${promoted.length} of them base words now listed as a derivative), ${grouped} derivatives of new headwords, ${toExisting} derivatives of present headwords`);

  if (args.report) {
    mkdirSync(args.report, { recursive: true });
    writeFileSync(join(args.report, 'new_headwords.txt'), newHeadwords.join('\n') + '\n');
    const derivLines = newHeadwords.filter((h) => newDerivs.has(h)).map((h) => `${h}\t${newDerivs.get(h).join(', ')}`);
    writeFileSync(join(args.report, 'new_headwords_derivs.tsv'), derivLines.join('\n') + '\n');
    const existingLines = [...existingDerivs].map(([h, ds]) => `${h}\t${ds.join(', ')}`);
    writeFileSync(join(args.report, 'existing_headwords_derivs.tsv'), existingLines.join('\n') + '\n');
    const promotedLines = promoted.map((t) => `${t}\t${placed.derivativeOf.get(t)}`);
    writeFileSync(join(args.report, 'promoted_headwords.tsv'), promotedLines.join('\n') + '\n');
    console.log(`wrote ${args.report}/new_headwords.txt, new_headwords_derivs.tsv, existing_headwords_derivs.tsv, promoted_headwords.tsv`);
  }
  if (args.check) {
    const gaps = targets.length - covered.length;
    if (gaps) {
      console.log(`not covered: ${targets.filter((t) => !covered.includes(t)).join(', ')}`);
      process.exit(1);
    }
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
