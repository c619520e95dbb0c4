// The window road once with a vendor's setup (scripts/test-package builds it and runs this file):
// the setup under Wine serves its page to headless Chromium through the stand-in runtime, and the
// welcome, done and uninstall screens name the vendor's product in both languages, with its texts.
// Screenshots: build/page-screenshots/vendor-<screen>-<language>.png.
//
//   KS_VENDOR_SETUP=setup.exe KS_VENDOR_EXPECT=expect.json KS_WINDOW_ROAD_BUILD=build/win node --test vendor-road.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startDriver } from './driver.mjs';
import { freshPrefix, ensureTemplate, buildDir } from './prefix.mjs';
import { screenshotDir } from '../page/harness.mjs';

const SLOW = 90000;
const TURKISH = { LC_ALL: 'tr_TR.UTF-8' };
const setup = process.env.KS_VENDOR_SETUP;
// The vendor's product as packed: name, nameEn, exe and the texts file's contents.
const expect = JSON.parse(readFileSync(process.env.KS_VENDOR_EXPECT ?? '', 'utf8'));

let driver;
before(async () => {
  for (const file of [setup, join(buildDir, 'standin', 'EmbeddedBrowserWebView.dll')]) {
    assert.ok(existsSync(file), `${file} is built (scripts/test-package builds it)`);
  }
  await ensureTemplate();
  driver = await startDriver();
}, { timeout: 600000 });
after(async () => { await driver?.close(); });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function waitUntil(check, what, timeout = SLOW) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}
const text = (page, id) => page.evaluate((i) => document.getElementById(i).textContent.replace(/\s+/g, ' ').trim(), id);
const waitScreen = (page, name) =>
  page.waitForFunction((n) => document.querySelector('section.on')?.dataset.screen === n, name, { timeout: SLOW });

/** The screen's texts that name the product or come from the vendor's file, in both languages. */
async function checkScreen(page, screen, checks) {
  for (const lang of ['tr', 'en']) {
    if (await page.evaluate(() => document.documentElement.lang) !== lang) {
      await page.click('#lang');
      await page.waitForFunction((l) => document.documentElement.lang === l, lang);
    }
    const name = lang === 'tr' ? expect.name : expect.nameEn;
    for (const [id, want] of Object.entries(checks(lang, name, expect.texts[lang]))) {
      assert.equal(await text(page, id), want, `${screen}, ${lang}: #${id}`);
    }
    await page.screenshot({ path: join(screenshotDir, `vendor-${screen}-${lang}.png`), animations: 'disabled' });
  }
}

test('the vendor setup names its product on the welcome, done and uninstall screens in both languages', { timeout: 600000 }, async (t) => {
  const prefix = await freshPrefix('vendor', { env: { KS_STANDIN_PORT: String(driver.port) } });
  t.after(() => prefix.remove());
  const downloads = `${prefix.profile}\\Downloads`;
  const file = setup.split('/').at(-1);
  copyFileSync(setup, join(prefix.hostPath(downloads), file));

  const run = prefix.start(`${downloads}\\${file}`, [], { cwd: downloads, env: TURKISH });
  let session = await driver.nextSession();
  t.after(() => session.close());
  let page = await session.pageOpened;
  await waitScreen(page, 'welcome');
  const window = await waitUntil(async () => { const state = await session.window(); return state.visible && state; }, 'the window');
  assert.equal(window.title, `${expect.name} Zavivedi`);
  // The names it gives the machine are its product's, none of ours.
  assert.equal(window.className, `${expect.identifier}.SetupWindow`);
  assert.match(session.userDataFolder, new RegExp(`\\\\Temp\\\\${expect.identifier.replaceAll('.', '\\.')}-setup-${session.hello.pid}$`));
  assert.ok(await page.evaluate(() => document.querySelector('.app-icon').naturalWidth > 0), 'the icon is drawn');
  await checkScreen(page, 'welcome', (lang, name, texts) => ({
    wTitle: name, wSub: texts.tagline, site: texts.siteLabel,
    facts: [texts.fact1, texts.fact2, texts.fact3, texts.fact4].join(' '),
    barTitle: `${name} · ${lang === 'tr' ? 'Kurulum' : 'Setup'}`,
  }));
  await page.click('#go');
  await waitScreen(page, 'done');
  await checkScreen(page, 'done', (lang, name) => ({
    dTitle: lang === 'tr' ? `${name} hazır` : `${name} is ready`,
    open: lang === 'tr' ? `${expect.openTr} aç` : `Open ${name}`,
  }));
  assert.deepEqual(await session.allProblems(), [], 'the page ran without errors or policy violations');
  await page.click('#finish');
  assert.equal(await run.status(), 0, run.stderr());
  await session.close();

  // As the list of installed apps starts it: the copy in the temporary folder shows the page.
  const dir = `${prefix.profile}\\AppData\\Local\\${expect.name}`;
  assert.ok(existsSync(prefix.hostPath(`${dir}\\${expect.exe}`)), 'installed');
  const first = prefix.start(`${dir}\\uninstall.exe`, ['/UNINSTALL'], { cwd: prefix.profile, env: TURKISH });
  session = await driver.nextSession();
  page = await session.pageOpened;
  await waitScreen(page, 'uninstall');
  assert.match(session.hello.exe, new RegExp(`\\\\Temp\\\\${expect.identifier.replaceAll('.', '\\.')}-uninstall-\\d+\\.exe$`));
  await page.click('#removeCard');
  await checkScreen(page, 'uninstall', (lang, name, texts) => ({
    uTitle: lang === 'tr' ? `${name} kaldırılsın mı?` : `Uninstall ${name}?`,
    dataHint: texts.dataHint,
  }));
  await page.click('#unGo');
  await waitScreen(page, 'done');
  assert.equal(await text(page, 'dTitle'), `${expect.nameEn} is uninstalled`);
  assert.deepEqual(await session.allProblems(), [], 'the page ran without errors or policy violations');
  await page.click('#finish');
  // The uninstaller waited for its copy and ends with its status.
  assert.equal(await first.status(), 0, first.stderr());
  await waitUntil(() => !existsSync(prefix.hostPath(dir)), 'the install folder to go');
});
