// The page's words: one file per language of core/language.h (texts/<code>.json), each with
// every key of English's page words, of the same kind and with the same fill-ins, a number
// format the page can use, and every key the page's elements name. (ks-texts refuses the same
// faults at build time; this is the page's own reading of the files.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { LANGUAGES, repo, textsDir } from './harness.mjs';

const file = (code) => JSON.parse(readFileSync(join(textsDir, `${code}.json`), 'utf8'));
const fillIns = (text) => [...text.matchAll(/\{([A-Za-z]+)(?::[A-Za-z]+)?\}/g)].map((m) => m[1]).sort();

// [key path, text] of every text under `node`.
function texts(node, path = []) {
  if (typeof node === 'string') return [[path.join('.'), node]];
  return Object.entries(node).flatMap(([key, value]) => texts(value, [...path, key]));
}

test('one file per language of the setup, and nothing else', () => {
  assert.ok(LANGUAGES.length >= 15 && LANGUAGES.includes('tr') && LANGUAGES.includes('en'), `${LANGUAGES}`);
  const files = readdirSync(textsDir).filter((f) => f.endsWith('.json')).map((f) => f.slice(0, -5));
  assert.deepEqual(files.sort(), [...LANGUAGES].sort());
});

test('every language has every page key of English, with the same fill-ins, and a number format', () => {
  const english = new Map(texts(file('en').page));
  for (const lang of LANGUAGES) {
    const own = file(lang);
    assert.equal(own.code, lang);
    assert.doesNotThrow(() => new Intl.NumberFormat(own.numberLocale), `${lang}'s number format`);
    const words = new Map(texts(own.page));
    assert.deepEqual([...words.keys()].sort(), [...english.keys()].sort(), `${lang}'s keys`);
    for (const [key, text] of english) {
      assert.deepEqual(fillIns(words.get(key)), fillIns(text), `${lang}.${key}'s fill-ins`);
      assert.ok(words.get(key).length > 0, `${lang}.${key} is not empty`);
    }
  }
});

test('every key an element of the page names is in every language', () => {
  const html = readFileSync(join(repo, 'ui', 'index.html'), 'utf8');
  const named = [...html.matchAll(/data-t(?:-label)?="([^"]+)"/g)].map((m) => m[1]);
  assert.ok(named.length > 10, 'the page names its texts');
  const product = new Set(['name', 'tagline', 'fact1', 'fact2', 'fact3', 'fact4']);
  for (const lang of LANGUAGES) {
    const { page } = file(lang);
    for (const key of named) assert.ok(product.has(key) || Object.hasOwn(page, key), `${lang} lacks ${key}`);
  }
});

test('only Arabic reads from the right, and names stay whole outside Turkish', () => {
  for (const lang of LANGUAGES) {
    const own = file(lang);
    assert.equal(own.direction === 'rtl', lang === 'ar', `${lang}'s direction`);
    if (lang === 'tr') continue;
    for (const [key, text] of texts(own.page)) {
      assert.ok(!/\{name:/.test(text), `${lang}.${key} inflects the name`);
      // A case ending glued on (Latin or Cyrillic letters); East Asian particles may follow a whole name.
      assert.ok(!/\{name\}['’]?[\p{Script=Latin}\p{Script=Cyrillic}]/u.test(text), `${lang}.${key} glues letters to the name: ${text}`);
    }
  }
});
