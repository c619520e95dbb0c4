// The progress display: easing towards the highest value, step texts, the held-back "done" text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { environment, openPage, setupRecord, text, waitScreen } from './harness.mjs';

const env = environment({ before, after });

// Opens the page with a job started and held open, and records every drawn frame.
async function runningJob(over = {}, options = {}) {
  const opened = await openPage(env, { bridge: setupRecord(over), ...options });
  const { page } = opened;
  await page.waitForFunction(() => window.__calls.some((c) => c.cmd === 'ready'));
  await page.click(over.mode === 'uninstall' ? '#unGo' : '#go');
  await waitScreen(page, 'progress');
  await page.evaluate(() => {
    window.__frames = [];
    const ring = document.getElementById('ringVal');
    const sample = () => {
      window.__frames.push({
        pct: document.getElementById('pPct').textContent,
        step: document.getElementById('pStep').textContent,
        shown: 1 - Number(ring.getAttribute('stroke-dashoffset')) / 339.3,
      });
      requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
  });
  const emit = (step, value) => page.evaluate(([s, v]) => window.__emit('progress', { step: s, value: v }), [step, value]);
  const cmd = over.mode === 'uninstall' ? 'uninstall' : 'install';
  const settle = (outcome) => page.evaluate(([c, o]) => window.__settle(c, o), [cmd, outcome]);
  const settledAt = (pct) => page.waitForFunction((p) => document.getElementById('pPct').textContent === p, pct);
  const frames = () => page.evaluate(() => window.__frames);
  return { ...opened, emit, settle, settledAt, frames };
}

test('a smaller value never moves the ring back but still changes the step line', async () => {
  const { page, clean, emit, settledAt, frames } = await runningJob();
  assert.equal(await text(page, 'pStep'), 'Hazırlanıyor');
  await emit('files', 0.6);
  await settledAt('60%');
  await emit('registry', 0.3);
  await page.waitForTimeout(300);
  assert.equal(await text(page, 'pStep'), 'Son dokunuşlar');
  assert.equal(await text(page, 'pPct'), '60%');
  const shown = (await frames()).map((f) => f.shown);
  assert.ok(shown.every((v, i) => i === 0 || v >= shown[i - 1] - 1e-9), 'the ring never moves back');
  // eased over several frames, not jumped
  assert.ok((await frames()).some((f) => f.pct !== '0%' && f.pct !== '60%'));
  await clean();
});

test('unknown steps show the prepare text; malformed values do not break the ring', async () => {
  for (const [lang, prepare] of [['tr', 'Hazırlanıyor'], ['en', 'Preparing']]) {
    const { page, clean, emit, settledAt } = await runningJob({ lang });
    await emit('files', 0.4);
    await settledAt('40%');
    await emit('defragmenting', 0.5);
    await settledAt('50%');
    assert.equal(await text(page, 'pStep'), prepare);
    await emit('files', 'not a number');
    await emit('constructor', null);
    await page.waitForTimeout(100);
    assert.equal(await text(page, 'pPct'), '50%');
    assert.equal(await text(page, 'pStep'), prepare);
    await clean();
  }
});

test('"done" waits until the ring has passed 99.5 %', async () => {
  const { page, clean, emit, settle, settledAt, frames } = await runningJob({ lang: 'en' });
  await emit('files', 0.5);
  await emit('done', 0.6);
  await settledAt('60%');
  assert.equal(await text(page, 'pStep'), 'Copying files');
  await settle({ ok: null });
  // the ring may still be filling when the done screen replaces it; wait for the text itself
  await page.waitForFunction(() => document.getElementById('pStep').textContent === 'Done');
  const all = await frames();
  const first = all.findIndex((f) => f.step === 'Done');
  assert.ok(first > 0, 'the done text appeared');
  assert.ok(all[first].shown >= 0.995 - 1e-6, `done text at ${all[first].shown}`);
  // sampling may start a frame before the first event arrives
  assert.ok(all.slice(0, first).every((f) => f.step === 'Copying files' || f.step === 'Preparing'));
  await clean();
});

test('a later step cancels the pending "done" text', async () => {
  const { page, clean, emit, settle, frames } = await runningJob();
  await emit('done', 0.5);
  await emit('registry', 0.55);
  await settle({ ok: null });
  await waitScreen(page, 'done');
  await page.waitForFunction(() => document.getElementById('pPct').textContent === '100%');
  assert.equal(await text(page, 'pStep'), 'Son dokunuşlar');
  assert.ok((await frames()).every((f) => f.step !== 'Tamamlandı'));
  await clean();
});

test('"100%" only once the ring is full', async () => {
  const { page, clean, emit, settledAt } = await runningJob();
  await emit('files', 0.997);
  await page.waitForFunction(() => Number(document.getElementById('ringVal').getAttribute('stroke-dashoffset')) < 1.1);
  await page.waitForTimeout(100);
  assert.equal(await text(page, 'pPct'), '99%');
  await emit('registry', 1);
  await settledAt('100%');
  await clean();
});

test('uninstall step texts replace three steps; the others stay', async () => {
  const expected = {
    tr: { shortcuts: 'Kısayollar kaldırılıyor', files: 'Dosyalar siliniyor', registry: 'Kayıtlar temizleniyor', closing: 'Korvena Reza kapatılıyor', data: 'Veriler siliniyor' },
    en: { shortcuts: 'Removing shortcuts', files: 'Deleting files', registry: 'Cleaning up', closing: 'Closing Korvena Dazed', data: 'Deleting data' },
  };
  for (const [lang, steps] of Object.entries(expected)) {
    const { page, clean, emit } = await runningJob({ mode: 'uninstall', lang });
    assert.equal(await text(page, 'pStep'), steps.shortcuts, 'the job starts at the shortcuts step');
    let value = 0.1;
    for (const [step, shown] of Object.entries(steps)) {
      await emit(step, (value += 0.1));
      assert.equal(await text(page, 'pStep'), shown, `${lang} ${step}`);
    }
    await clean();
  }
});

test('a retried job starts again from 0 %', async () => {
  const { page, clean, emit, settle, settledAt } = await runningJob();
  await emit('files', 0.7);
  await settledAt('70%');
  await settle({ err: { code: 'FAILED', message: 'x' } });
  await waitScreen(page, 'error');
  await page.click('#retry');
  await waitScreen(page, 'progress');
  assert.equal(await text(page, 'pPct'), '0%');
  assert.equal(await text(page, 'pStep'), 'Hazırlanıyor');
  await clean();
});

test('with reduced motion the progress jumps to each value; the passive bar follows the percentage', async () => {
  const opened = await openPage(env, {
    bridge: setupRecord({ passive: true }), reducedMotion: 'reduce', viewport: { width: 440, height: 172 },
  });
  const { page } = opened;
  await page.waitForFunction(() => window.__calls.some((c) => c.cmd === 'install'));
  await page.evaluate(() => {
    window.__pcts = [];
    const sample = () => { window.__pcts.push(document.getElementById('mPct').textContent); requestAnimationFrame(sample); };
    requestAnimationFrame(sample);
    window.__emit('progress', { step: 'files', value: 0.5 });
  });
  await page.waitForFunction(() => document.getElementById('mPct').textContent === '50%');
  const pcts = await page.evaluate(() => window.__pcts);
  assert.deepEqual(pcts.filter((p) => p !== '0%' && p !== '50%'), [], 'no frame between the two values');
  assert.equal(await text(page, 'mStep'), 'Dosyalar kopyalanıyor');
  const widths = await page.evaluate(() => [document.getElementById('mBar').offsetWidth, document.getElementById('mBar').parentElement.offsetWidth]);
  assert.ok(Math.abs(widths[0] - widths[1] / 2) <= 1, `bar ${widths}`);
  await opened.clean();
});

test('a failure after an early "done" never shows the done text over the passive error line', async () => {
  const opened = await openPage(env, { bridge: setupRecord({ passive: true }), viewport: { width: 440, height: 172 } });
  const { page } = opened;
  await page.waitForFunction(() => window.__calls.some((c) => c.cmd === 'install'));
  await page.evaluate(() => {
    window.__emit('progress', { step: 'done', value: 1 });
    window.__settle('install', { err: { code: 'FAILED', message: 'x' } });
  });
  await page.waitForFunction(() => !document.getElementById('mErr').hidden);
  await page.waitForTimeout(900);
  // events that arrive after the job has ended change nothing either
  await page.evaluate(() => window.__emit('progress', { step: 'files', value: 0.2 }));
  assert.equal(await text(page, 'mStep'), 'Tekrar deneyin. Sorun sürerse destek@korvena.example adresine yazın.');
  await opened.clean();
});

test('what replaces the ring comes only once the ring is full, also when no event reached 100 %', async () => {
  // A quick job that reported little leaves the whole ring to fill after the minimum time.
  const { page, clean, settle } = await runningJob();
  await page.evaluate(() => {
    const done = document.querySelector('section[data-screen="done"]');
    new MutationObserver((_, obs) => {
      if (!done.classList.contains('on')) return;
      obs.disconnect();
      window.__atEnd = { offset: Number(document.getElementById('ringVal').getAttribute('stroke-dashoffset')), pct: document.getElementById('pPct').textContent };
    }).observe(done, { attributes: true, attributeFilter: ['class'] });
  });
  await settle({ ok: null });
  await waitScreen(page, 'done');
  assert.deepEqual(await page.evaluate(() => window.__atEnd), { offset: 0, pct: '100%' }, 'the done screen');
  await clean();

  const passive = await openPage(env, { bridge: setupRecord({ passive: true }), viewport: { width: 440, height: 172 } });
  await passive.page.waitForFunction(() => window.__calls.some((c) => c.cmd === 'install'));
  await passive.page.evaluate(() => {
    const invoke = window.ksBridge.invoke;
    window.ksBridge.invoke = function (cmd, args) {
      if (cmd === 'quit') window.__atEnd = { width: document.getElementById('mBar').style.width, pct: document.getElementById('mPct').textContent };
      return invoke.call(this, cmd, args);
    };
    window.__settle('install', { ok: null });
  });
  await passive.page.waitForFunction(() => window.__atEnd);
  assert.deepEqual(await passive.page.evaluate(() => window.__atEnd), { width: '100%', pct: '100%' }, 'the passive run ends');
  await passive.clean();
});
