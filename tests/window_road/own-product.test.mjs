// Our own product packed from a manifest with only the members every product has (no English
// name, no texts of its own): its setup still shows our names and texts, in the box before any
// page, in the window's title and on the page, in both languages.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { startDriver } from './driver.mjs';
import { freshPrefix, ensureTemplate, buildDir } from './prefix.mjs';

const SLOW = 90000;
const ENGLISH = { LC_ALL: 'C.UTF-8' };
const setupExe = join(buildDir, 'korvena-setup-e2e-plain.exe');
const answerBox = join(buildDir, 'standin', 'ks-answer-box.exe');

// The welcome screen of a fresh install, as the product's own words give it.
const WELCOME = {
  tr: { wTitle: 'Korvena Reza', wSub: 'Stoğunuz her an göz önünde.',
    facts: ['Ücretsiz', 'Hesap gerekmez', 'İnternetsiz çalışır', 'Veriler sizde kalır'] },
  en: { wTitle: 'Korvena Dazed', wSub: 'Your stock, always in view.',
    facts: ['Free', 'No account', 'Works offline', 'Your data stays on this PC'] },
};

let driver;
before(async () => {
  for (const file of [setupExe, answerBox, join(buildDir, 'standin', 'EmbeddedBrowserWebView.dll')]) {
    assert.ok(existsSync(file), `${file} is built (scripts/test-window-road builds it)`);
  }
  await ensureTemplate();
  driver = await startDriver();
}, { timeout: 600000 });
after(async () => { await driver?.close(); });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function machine(t, name, options = {}) {
  const prefix = await freshPrefix(name, { ...options, env: { KS_STANDIN_PORT: String(driver.port) } });
  t.after(() => prefix.remove());
  const downloads = `${prefix.profile}\\Downloads`;
  copyFileSync(setupExe, join(prefix.hostPath(downloads), 'korvena-setup.exe'));
  return { prefix, start: () => prefix.start(`${downloads}\\korvena-setup.exe`, [], { cwd: downloads, env: ENGLISH }) };
}

test('without a runtime, the English box is captioned with our English name', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'own-plain-box', { runtime: false });
  const run = m.start();
  const box = m.prefix.start(answerBox, ['Korvena Dazed', '7' /* IDNO */]);
  assert.equal(await box.status(), 0, 'a box captioned "Korvena Dazed" showed');
  assert.equal(await run.status(), 3);
});

test('the English window title and the welcome screen in both languages carry our names and texts', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'own-plain-window');
  const run = m.start();
  const session = await driver.nextSession();
  t.after(() => session.close());
  const page = await session.pageOpened;
  await page.waitForFunction(() => document.querySelector('section.on')?.dataset.screen === 'welcome', null, { timeout: SLOW });
  let window;
  for (const end = Date.now() + SLOW; !(window = await session.window())?.visible && Date.now() < end;) await sleep(100);
  assert.equal(window.title, 'Korvena Dazed Setup');

  for (const lang of ['en', 'tr']) {
    if (await page.evaluate(() => document.documentElement.lang) !== lang) {
      await page.click('#lang');
      await page.waitForFunction((l) => document.documentElement.lang === l, lang);
    }
    const shown = await page.evaluate(() => ({
      wTitle: document.getElementById('wTitle').textContent.trim(),
      wSub: document.getElementById('wSub').textContent.trim(),
      facts: [...document.getElementById('facts').children].map((f) => f.textContent.trim()),
    }));
    assert.deepEqual(shown, WELCOME[lang], `the ${lang} welcome screen`);
  }
  assert.deepEqual(await session.allProblems(), [], 'the page ran without errors or policy violations');
  await page.click('#close');
  assert.equal(await run.status(), 0);
});
