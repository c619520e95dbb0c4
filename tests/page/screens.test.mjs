// Every screen in both languages: it fits its window without clipping, and a screenshot of it
// is written to build/page-screenshots/ for people to look at.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { environment, openPage, setupRecord, waitScreen, shot } from './harness.mjs';

const env = environment({ before, after });

const NORMAL = { width: 600, height: 440 };
const PASSIVE = { width: 440, height: 172 };
const upgrade = { relation: 'upgrade', installed: { dir: 'C:\\K', version: '1.3.2' } };
const fail = { code: 'FAILED', message: 'C:\\Users\\Ayşe\\AppData\\Local\\Korvena Reza\\korvena-zari.exe.yeni yazılamadı (Disk dolu. (os error 112)).' };

const ready = (page) => page.waitForFunction(() => window.__calls.some((c) => c.cmd === 'ready'));

// name -> [setup overrides, viewport, steps to reach the screen]
const SCREENS = {
  'welcome-fresh': [{}, NORMAL, async () => {}],
  'welcome-upgrade': [upgrade, NORMAL, async () => {}],
  'welcome-same': [{ relation: 'same', installed: { dir: 'C:\\K', version: '1.4.0' } }, NORMAL, async () => {}],
  'welcome-newer': [{ relation: 'newer', installed: { dir: 'C:\\K', version: '2.1.0' } }, NORMAL, async () => {}],
  options: [{}, NORMAL, async (page) => { await page.click('#opts'); }],
  'options-upgrade': [upgrade, NORMAL, async (page) => { await page.click('#opts'); }],
  running: [{}, NORMAL, async (page) => {
    await page.evaluate(() => { window.__script.install = [{ err: { code: 'APP_RUNNING', message: '' } }]; });
    await page.click('#go');
  }],
  progress: [upgrade, NORMAL, async (page) => {
    await page.click('#go');
    await page.evaluate(() => window.__emit('progress', { step: 'files', value: 0.62 }));
    await page.waitForFunction(() => document.getElementById('pPct').textContent === '62%');
  }],
  done: [{}, NORMAL, async (page) => {
    await page.evaluate(() => { window.__script.install = [{ ok: null }]; });
    await page.click('#go');
    await waitScreen(page, 'done');
  }],
  'done-update': [upgrade, NORMAL, async (page) => {
    await page.evaluate(() => { window.__script.install = [{ ok: null }]; });
    await page.click('#go');
    await waitScreen(page, 'done');
  }],
  error: [{}, NORMAL, async (page) => {
    await page.evaluate((f) => { window.__script.install = [{ err: f }]; }, fail);
    await page.click('#go');
  }],
  uninstall: [{ mode: 'uninstall' }, NORMAL, async () => {}],
  'uninstall-data': [{ mode: 'uninstall' }, NORMAL, async (page) => { await page.click('#removeCard'); }],
  'done-uninstall': [{ mode: 'uninstall' }, NORMAL, async (page) => {
    await page.evaluate(() => { window.__script.uninstall = [{ ok: null }]; });
    await page.click('#removeCard');
    await page.click('#unGo');
    await waitScreen(page, 'done');
  }],
  passive: [{ passive: true, ...upgrade }, PASSIVE, async (page) => {
    await page.evaluate(() => window.__emit('progress', { step: 'files', value: 0.45 }));
    await page.waitForFunction(() => document.getElementById('mPct').textContent === '45%');
  }],
  'passive-failed': [{ passive: true, ...upgrade }, PASSIVE, async (page) => {
    await page.evaluate((f) => window.__settle('install', { err: f }), fail);
    await page.waitForFunction(() => !document.getElementById('mErr').hidden);
  }],
};

for (const lang of ['tr', 'en']) {
  test(`every screen fits its window and is photographed, lang=${lang}`, async () => {
    for (const [name, [over, viewport, reach]] of Object.entries(SCREENS)) {
      const { page, clean } = await openPage(env, { bridge: setupRecord({ lang, ...over }), viewport, reducedMotion: 'reduce' });
      await ready(page);
      await reach(page);
      await page.waitForTimeout(80);
      const fit = await page.evaluate(() => {
        const section = document.querySelector('section.on');
        const area = section.getBoundingClientRect();
        const outside = [...section.querySelectorAll('*')].filter((el) => {
          const r = el.getBoundingClientRect();
          return r.width > 0 && (r.bottom > area.bottom + 0.5 || r.top < area.top - 0.5 || r.right > area.right + 0.5 || r.left < area.left - 0.5);
        }).map((el) => el.id || el.className);
        const wrapped = [...section.querySelectorAll('.btn')].filter((b) => b.getClientRects().length && b.scrollWidth > b.clientWidth + 1).map((b) => b.id);
        return { outside, wrapped, doc: document.documentElement.scrollHeight <= innerHeight };
      });
      assert.deepEqual(fit, { outside: [], wrapped: [], doc: true }, `${lang}-${name} fits`);
      await shot(page, `${lang}-${name}`);
      await clean();
    }
  });
}

test('start failure line is photographed', async () => {
  const init = [() => { window.__script = { setup_state: [{ err: 'Windows klasörü bulunamadı: Sistem belirtilen yolu bulamıyor. (os error 3)' }] }; }, null];
  const { page, clean } = await openPage(env, { bridge: setupRecord(), init: [init] });
  await ready(page);
  await shot(page, 'tr-start-failure');
  await clean();
});
