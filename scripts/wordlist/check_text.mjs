#!/usr/bin/env node
// Text checks of the word list that keep the examples varied:
//   - no opening (the first two words of an example) shared by more than
//     MAX_OPENING examples,
//   - no phrase of PHRASE_WORDS or more words in more than MAX_PHRASE examples
//     (checking every run of exactly PHRASE_WORDS words covers longer ones),
//   - one wave dash: 〜 (U+301C); ～ (U+FF5E) and ~ are reported.
// Words are compared in lower case without punctuation.
//
//   node check_text.mjs FILE      exit status 1 when something is found

import { readFileSync } from 'node:fs';

export const MAX_OPENING = 15;
export const PHRASE_WORDS = 4;
export const MAX_PHRASE = 2;

const words = (text) => text.toLowerCase().split(/[^a-z0-9']+/).filter(Boolean);

export function findProblems(records) {
  const problems = [];
  const openings = new Map();
  const phrases = new Map();
  for (const r of records) {
    const w = words(r.example);
    const opening = w.slice(0, 2).join(' ');
    openings.set(opening, [...(openings.get(opening) ?? []), r.word]);
    const seen = new Set();
    for (let i = 0; i + PHRASE_WORDS <= w.length; i++) seen.add(w.slice(i, i + PHRASE_WORDS).join(' '));
    for (const p of seen) phrases.set(p, [...(phrases.get(p) ?? []), r.word]);
    for (const field of ['word', 'meaning', 'example', 'derivatives']) {
      const text = JSON.stringify(r[field] ?? '');
      if (/[～~]/.test(text)) problems.push(`${r.word}: ${field} has a wave dash other than 〜: ${text}`);
    }
  }
  for (const [opening, ws] of openings)
    if (ws.length > MAX_OPENING) problems.push(`opening "${opening}" in ${ws.length} examples: ${ws.join(', ')}`);
  for (const [phrase, ws] of phrases)
    if (ws.length > MAX_PHRASE) problems.push(`phrase "${phrase}" in ${ws.length} examples: ${ws.join(', ')}`);
  return problems;
}

function main() {
  const file = process.argv[2];
  if (!file) {
    console.error('usage: node check_text.mjs FILE');
    process.exit(2);
  }
  const problems = findProblems(JSON.parse(readFileSync(file, 'utf8')));
  for (const p of problems) console.log(p);
  console.log(`${problems.length} problem(s)`);
  process.exit(problems.length ? 1 : 0);
}

if (import.meta.url === `file://${process.argv[1]}` || process.argv[1]?.endsWith('check_text.mjs')) main();
