// The page's tables of words: every language has every key the first one has, of the same
// kind (a text, a function of its fill-ins, a table of step names), a number format, and
// every key the page's elements name. A language added with a key missing fails here, not
// on a screen nobody looked at.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

const script = readFileSync(join(repo, 'ui', 'texts.js'), 'utf8');
const page = vm.createContext({ URL });
vm.runInContext(`${script}\nglobalThis.__tables = { LANGUAGES, NUMBER_LOCALE, TEXTS };`, page);
const { LANGUAGES, NUMBER_LOCALE, TEXTS } = page.__tables;

const kindOf = (value) => (typeof value === 'object' && value ? `table of ${Object.keys(value).sort()}` : typeof value);

test('every language has every key of the first, of the same kind, and a number format', () => {
  const [first, ...others] = LANGUAGES;
  assert.deepEqual(Object.keys(TEXTS).sort(), [...LANGUAGES].sort());
  for (const lang of LANGUAGES) assert.ok(NUMBER_LOCALE[lang], `a number format for ${lang}`);
  for (const lang of others) {
    assert.deepEqual(Object.keys(TEXTS[lang]).sort(), Object.keys(TEXTS[first]).sort(), lang);
    for (const [key, value] of Object.entries(TEXTS[first])) {
      assert.equal(kindOf(TEXTS[lang][key]), kindOf(value), `${lang}.${key}`);
      if (typeof value === 'function') assert.equal(TEXTS[lang][key].length, value.length, `${lang}.${key}'s fill-ins`);
    }
  }
});

test('every key an element of the page names is in every language', () => {
  const html = readFileSync(join(repo, 'ui', 'index.html'), 'utf8');
  const named = [...html.matchAll(/data-t(?:-label)?="([^"]+)"/g)].map((m) => m[1]);
  assert.ok(named.length > 10, 'the page names its texts');
  for (const lang of LANGUAGES) {
    for (const key of named) assert.ok(Object.hasOwn(TEXTS[lang], key), `${lang} lacks ${key}`);
  }
});
