'use strict';

// The page's words. Each language's are a file the page asks for (texts/<code>.json: its number
// format, its direction and the table of the page's words); the page holds the user's language
// and the one its language button switches to. Plain texts fill the elements that name their key
// (data-t, data-t-label); texts that depend on a value become functions of it here. The product
// is not named in the files: "{name}" stands for its name, and its own texts (tagline, facts,
// data hint, support address, site label) come with it, in the setup record (textsFor).

// A proper name in the accusative, as Turkish writes it: an apostrophe, then -ı, -i, -u or -ü
// after the name's last vowel, with a buffer "y" when the name ends in a vowel ("Reza'yı",
// "Stok'u"). Global so that the tests can try it on other names.
function turkishAccusative(name) {
  const SUFFIX = { a: 'ı', â: 'ı', ı: 'ı', o: 'u', u: 'u', û: 'u', e: 'i', i: 'i', î: 'i', ö: 'ü', ü: 'ü' };
  const letters = [...name.toLocaleLowerCase('tr')].filter((c) => /\p{L}/u.test(c));
  const lastVowel = letters.findLast((c) => Object.hasOwn(SUFFIX, c));
  // A name without a vowel is read letter by letter, and most letter names end in "e".
  if (!lastVowel) return `${name}'yi`;
  const buffer = Object.hasOwn(SUFFIX, letters.at(-1)) ? 'y' : '';
  return `${name}'${buffer}${SUFFIX[lastVowel]}`;
}

// The language every other one falls back to, and the one its button offers to everybody else.
const FALLBACK_LANGUAGE = 'en';

// What the page says of a product that gives no texts of its own, in every language: its
// name and no claims (the product's own texts replace these, see textsFor).
const UNCLAIMED = { name: '{name}', tagline: '', fact1: '', fact2: '', fact3: '', fact4: '' };

// The language the language button switches to: English, and Turkish for an English user.
function otherLanguage(code) {
  return code === FALLBACK_LANGUAGE ? 'tr' : FALLBACK_LANGUAGE;
}

// A language's file as the page keeps it, or null when the setup has none for the code.
async function loadLanguage(code) {
  if (typeof code !== 'string' || !/^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*$/.test(code)) return null;
  try {
    const answer = await fetch(`texts/${code}.json`);
    if (!answer.ok) return null;
    const file = await answer.json();
    return file && typeof file.page === 'object' ? file : null;
  } catch {
    return null;
  }
}

// The first language the setup has of `wanted`, then English; with the one its button offers.
async function loadLanguages(wanted) {
  const first = (await loadLanguage(wanted)) || (await loadLanguage(FALLBACK_LANGUAGE));
  if (!first) throw new Error(`texts/${FALLBACK_LANGUAGE}.json could not be read`);
  const second = await loadLanguage(otherLanguage(first.code));
  return second ? [first, second] : [first];
}

// The words of a file as the drawing uses them: the texts that depend on a value as functions.
function tableOf(file) {
  const p = file.page;
  const value = (text) => (v) => text.replaceAll('{v}', () => v);
  return {
    ...p,
    ...UNCLAIMED,
    newerSub: value(p.newerSub),
    doneSubUpdate: value(p.doneSubUpdate),
    doneSub: (desktop) => (desktop ? p.doneSub.withDesktop : p.doneSub.withoutDesktop),
    unDoneSub: (removed) => (removed ? p.unDoneSub.dataRemoved : p.unDoneSub.dataKept),
    errSub: (support) => (support ? p.errSub.withSupport.replaceAll('{support}', () => support) : p.errSub.withoutSupport),
  };
}

// The setup record's member that holds the product's name in Turkish; every other language
// takes the English name.
const PRODUCT_NAME = { tr: 'name' };
// The product's own texts that replace a neutral one of the table; `support` and `siteLabel`
// are filled in below.
const PRODUCT_TEXTS = ['tagline', 'fact1', 'fact2', 'fact3', 'fact4', 'dataHint'];

// The table of a language for the product inside this setup: its name wherever a text names
// it, and its own texts where it gives them. Without them the page makes no claims about it:
// no tagline, no facts, a neutral data hint, its publisher instead of a support address, and
// its web page's host as the site label.
function textsFor(file, product) {
  const lang = file.code;
  const name = product[PRODUCT_NAME[lang] ?? 'nameEn'] || product.name;
  // A language the product's texts lack takes English's, then Turkish's.
  const texts = product.texts || {};
  const own = texts[lang] || texts.en || texts.tr || {};
  // Functions as the replacements, so that "$&" in a name stays as it is.
  const fill = (text) => (typeof text === 'string'
    ? text.replaceAll('{name:accusative}', () => turkishAccusative(name)).replaceAll('{name}', () => name)
    : text);
  const table = {};
  for (const [key, text] of Object.entries(tableOf(file))) {
    table[key] = text && typeof text === 'object'
      ? Object.fromEntries(Object.entries(text).map(([step, words]) => [step, fill(words)]))
      : fill(text);
  }
  for (const key of PRODUCT_TEXTS) if (typeof own[key] === 'string') table[key] = own[key];
  const errSub = table.errSub;
  table.errSub = errSub(own.support);
  table.siteLabel = typeof own.siteLabel === 'string' ? own.siteLabel : hostOf(product.url);
  return table;
}

function hostOf(url) {
  try { return new URL(url).host || String(url); } catch { return String(url ?? ''); }
}

// A language's own name for itself ("Deutsch", "日本語"), for the language button's name.
function languageName(code) {
  try {
    const name = new Intl.DisplayNames([code], { type: 'language' }).of(code);
    return name ? name.charAt(0).toLocaleUpperCase(code) + name.slice(1) : code;
  } catch {
    return code;
  }
}
