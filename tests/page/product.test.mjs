// The product inside the setup, as its record gives it: every text that names the product takes
// its name in the shown language (with the Turkish suffix where one is needed), its own texts
// replace the neutral ones, and a product without texts gets no claims about it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { environment, openPage, ownTexts, setupRecord, repo, text, visible, waitScreen } from './harness.mjs';

const env = environment({ before, after });
const vendorTexts = JSON.parse(readFileSync(join(repo, 'tests', 'fixtures', 'vendor', 'texts.json'), 'utf8'));
const vendor = (texts = vendorTexts, names = { name: 'Tarla Defteri', nameEn: 'Field Book' }) => ({
  ...names, version: '3.2', size: 7513600, url: 'https://tarla.example/defter/', texts,
});

const ready = (page) => page.waitForFunction(() => window.__calls.some((c) => c.cmd === 'ready'));
const switchTo = async (page, lang) => {
  await page.click('#lang');
  await page.waitForFunction((l) => document.documentElement.lang === l, lang);
};
async function texts(page, ids) {
  const out = {};
  for (const id of ids) out[id] = (await visible(page, id)) ? (await text(page, id)).replace(/\s+/g, ' ').trim() : null;
  return out;
}

test('a vendor product: its names and texts on the welcome, running, done and uninstall screens in both languages', async () => {
  const { page, clean } = await openPage(env, { bridge: setupRecord({ product: vendor() }) });
  await ready(page);
  const welcome = ['barTitle', 'wTitle', 'wSub', 'facts', 'site'];
  assert.deepEqual(await texts(page, welcome), {
    barTitle: 'Tarla Defteri · Kurulum', wTitle: 'Tarla Defteri', wSub: vendorTexts.tr.tagline,
    facts: [vendorTexts.tr.fact1, vendorTexts.tr.fact2, vendorTexts.tr.fact3, vendorTexts.tr.fact4].join(' '),
    site: 'tarla.example/defter',
  });
  await switchTo(page, 'en');
  assert.deepEqual(await texts(page, welcome), {
    barTitle: 'Field Book · Setup', wTitle: 'Field Book', wSub: vendorTexts.en.tagline,
    facts: [vendorTexts.en.fact1, vendorTexts.en.fact2, vendorTexts.en.fact3, vendorTexts.en.fact4].join(' '),
    site: 'tarla.example/book',
  });

  await page.evaluate(() => { window.__script.install = [{ err: { code: 'APP_RUNNING', message: '' } }]; });
  await page.click('#go');
  await waitScreen(page, 'running');
  assert.equal(await page.evaluate(() => document.querySelector('[data-screen=running] h1, [data-screen=running] h2')?.textContent), 'Field Book is open');
  await page.click('#closeGo');
  await page.waitForFunction(() => window.__calls.some((c) => c.cmd === 'install' && c.settle));
  await page.evaluate(() => window.__emit('progress', { step: 'closing', value: 0.1 }));
  assert.equal(await text(page, 'pStep'), 'Closing Field Book');
  await page.evaluate(() => window.__settle('install', { ok: null }));
  await waitScreen(page, 'done', 15000);
  assert.deepEqual(await texts(page, ['dTitle', 'open']), { dTitle: 'Field Book is ready', open: 'Open Field Book' });
  await switchTo(page, 'tr');
  assert.deepEqual(await texts(page, ['dTitle', 'open']), { dTitle: 'Tarla Defteri hazır', open: "Tarla Defteri'yi aç" });
  await clean();

  const un = await openPage(env, { bridge: setupRecord({ mode: 'uninstall', product: vendor() }) });
  await ready(un.page);
  await un.page.click('#removeCard');
  assert.deepEqual(await texts(un.page, ['barTitle', 'uTitle', 'dataHint']), {
    barTitle: 'Tarla Defteri · Kaldırma', uTitle: 'Tarla Defteri kaldırılsın mı?', dataHint: vendorTexts.tr.dataHint,
  });
  await switchTo(un.page, 'en');
  assert.deepEqual(await texts(un.page, ['barTitle', 'uTitle', 'dataHint']), {
    barTitle: 'Field Book · Uninstall', uTitle: 'Uninstall Field Book?', dataHint: vendorTexts.en.dataHint,
  });
  await un.page.evaluate(() => { window.__script.uninstall = [{ err: { code: 'FAILED', message: 'x' } }]; });
  await un.page.click('#unGo');
  await waitScreen(un.page, 'error');
  assert.equal(await text(un.page, 'eSub'), `Please try again. If it keeps happening, write to ${vendorTexts.en.support}.`);
  await un.clean();
});

test('a product without texts: no tagline or facts, a neutral data hint and support line, its host as the site label', async () => {
  const product = vendor(undefined, { name: 'Ürün', nameEn: 'Ürün' });
  delete product.texts;
  for (const lang of ['tr', 'en']) {
    const { page, clean } = await openPage(env, { bridge: setupRecord({ lang, product }) });
    await ready(page);
    assert.deepEqual(await texts(page, ['wTitle', 'wSub', 'facts', 'site']), { wTitle: 'Ürün', wSub: null, facts: null, site: 'tarla.example' });
    await clean();
    const un = await openPage(env, { bridge: setupRecord({ lang, mode: 'uninstall', product }) });
    await ready(un.page);
    await un.page.click('#removeCard');
    await un.page.evaluate(() => { window.__script.uninstall = [{ err: { code: 'FAILED', message: 'x' } }]; });
    const hint = await text(un.page, 'dataHint');
    await un.page.click('#unGo');
    await waitScreen(un.page, 'error');
    assert.deepEqual([hint, await text(un.page, 'eSub')], {
      tr: ['Uygulamanın bu bilgisayardaki tüm verileri kalıcı olarak silinir. Geri alınamaz.',
        'Tekrar deneyin. Sorun sürerse uygulamanın yayıncısına başvurun.'],
      en: ["All of the app's data on this PC is permanently deleted. This can't be undone.",
        "Please try again. If it keeps happening, contact the app's publisher."],
    }[lang]);
    await un.clean();
  }
});

test('our own product in German and in Arabic: its own tagline and facts in the language, not English\'s', async () => {
  for (const lang of ['de', 'ar']) {
    const { page, clean } = await openPage(env, { bridge: setupRecord({ lang }) });
    await ready(page);
    const own = ownTexts[lang];
    assert.deepEqual(await texts(page, ['wTitle', 'wSub', 'facts']), {
      wTitle: 'Korvena Dazed', wSub: own.tagline, facts: [own.fact1, own.fact2, own.fact3, own.fact4].join(' '),
    }, lang);
    await clean();
  }
});

test('texts lacking a language: English\'s, then Turkish\'s, fill in for it', async () => {
  const cases = [
    { texts: { en: vendorTexts.en }, lang: 'tr', tagline: vendorTexts.en.tagline },
    { texts: { tr: vendorTexts.tr }, lang: 'en', tagline: vendorTexts.tr.tagline },
  ];
  for (const c of cases) {
    const { page, clean } = await openPage(env, { bridge: setupRecord({ lang: c.lang, product: vendor(c.texts) }) });
    await ready(page);
    assert.equal(await text(page, 'wSub'), c.tagline, `${Object.keys(c.texts)} on the ${c.lang} page`);
    await clean();
  }
});

// The back-end's failure in every language: the page shows the one it is showing, and the
// one text of an answer that gives no languages.
test('a failure is shown in the page\'s language, and follows the language button', async () => {
  const err = { code: 'FAILED', message: 'X silinemedi (y).', texts: { tr: 'X silinemedi (y).', en: 'Could not delete X (y).' } };
  const { page, clean } = await openPage(env, { bridge: setupRecord({ lang: 'en', mode: 'uninstall', product: vendor() }) });
  await ready(page);
  await page.evaluate((e) => { window.__script.uninstall = [{ err: e }, { err: { code: 'FAILED', message: 'yalnız' } }]; }, err);
  await page.click('#unGo');
  await waitScreen(page, 'error');
  assert.equal(await text(page, 'eDetail'), 'Could not delete X (y).');
  await switchTo(page, 'tr');
  assert.equal(await text(page, 'eDetail'), 'X silinemedi (y).');
  await page.click('#retry');
  await page.waitForFunction(() => document.getElementById('eDetail').textContent === 'yalnız');
  await clean();
});

test('names are inserted as they are, with the Turkish suffix after their last vowel', async () => {
  for (const [name, open] of [['Kasa $& Defter', "Kasa $& Defter'i aç"], ['Çiftlik', "Çiftlik'i aç"], ['Ambar Pro', "Ambar Pro'yu aç"]]) {
    const { page, clean } = await openPage(env, { bridge: setupRecord({ product: vendor(vendorTexts, { name, nameEn: name }) }) });
    await ready(page);
    assert.equal(await text(page, 'barTitle'), `${name} · Kurulum`);
    assert.equal(await page.evaluate((n) => textsFor(state.languages.find((f) => f.code === 'tr'), { name: n }).openApp, name), open);
    await clean();
  }
});
