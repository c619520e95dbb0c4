// The host's bridge script over a stand-in for the web view's message channel, on the real page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { environment, openPage, setupRecord, bridgeScript, screen, text, waitScreen } from './harness.mjs';

const env = environment({ before, after });

// The stand-in channel: records what the page posts and lets the test play the host.
function fakeWebView() {
  const handlers = [];
  window.__posted = [];
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(message) { window.__posted.push(JSON.parse(JSON.stringify(message))); },
    addEventListener(type, fn) { if (type === 'message') handlers.push(fn); },
  };
  window.__host = (data) => handlers.forEach((fn) => fn({ data }));
}

async function withBridge() {
  const opened = await openPage(env, { init: [[fakeWebView, null], bridgeScript] });
  const { page } = opened;
  const posted = () => page.evaluate(() => window.__posted);
  const host = (data) => page.evaluate((d) => window.__host(d), data);
  await page.waitForFunction(() => window.__posted.some((m) => m.cmd === 'setup_state'));
  return { ...opened, posted, host };
}

test('the page starts through the bridge and runs an install with events and answers', async () => {
  const { page, clean, posted, host } = await withBridge();
  const first = (await posted())[0];
  assert.deepEqual(first, { id: first.id, cmd: 'setup_state', args: {} });
  await host({ id: first.id, ok: setupRecord({ lang: 'en' }) });
  await page.waitForFunction(() => window.__posted.some((m) => m.cmd === 'ready'));
  assert.equal(await screen(page), 'welcome');
  await page.click('#go');
  const install = (await posted()).find((m) => m.cmd === 'install');
  assert.deepEqual(install.args, { dir: 'C:\\Users\\Ayşe\\AppData\\Local\\Korvena Reza', desktop: true, closeApp: false });
  await host({ event: 'progress', payload: { step: 'files', value: 0.4 } });
  assert.equal(await text(page, 'pStep'), 'Copying files');
  // the host may post JSON text instead of an object
  await host(JSON.stringify({ id: install.id, ok: null }));
  await waitScreen(page, 'done');
  await clean();
});

test('invoke settles by id, out of order; ok resolves, err rejects; unknown ids are ignored', async () => {
  const { page, clean, posted, host } = await withBridge();
  await page.evaluate(() => {
    window.__results = {};
    const track = (name, p) => p.then((v) => { window.__results[name] = ['ok', v]; }, (e) => { window.__results[name] = ['err', e]; });
    track('a', window.ksBridge.invoke('pick_dir', { current: 'C:\\x' }));
    track('b', window.ksBridge.invoke('install', { dir: 'D:\\', desktop: false, closeApp: true }));
    track('c', window.ksBridge.invoke('launch'));
  });
  const sent = (await posted()).slice(-3);
  assert.deepEqual(sent.map((m) => [m.cmd, m.args]), [
    ['pick_dir', { current: 'C:\\x' }],
    ['install', { dir: 'D:\\', desktop: false, closeApp: true }],
    ['launch', {}],
  ]);
  assert.ok(sent[0].id < sent[1].id && sent[1].id < sent[2].id, 'ids increase');
  await host({ id: 999999, ok: 'stray' });
  await host({ id: sent[2].id, err: 'C:\\x\\korvena-zari.exe başlatılamadı' });
  await host({ id: sent[0].id, ok: 'E:\\Yeni' });
  await host({ id: sent[1].id, err: { code: 'APP_RUNNING', message: '' } });
  await host({ id: sent[0].id, ok: 'twice' });
  await page.waitForFunction(() => Object.keys(window.__results).length === 3);
  assert.deepEqual(await page.evaluate(() => window.__results), {
    a: ['ok', 'E:\\Yeni'],
    b: ['err', { code: 'APP_RUNNING', message: '' }],
    c: ['err', 'C:\\x\\korvena-zari.exe başlatılamadı'],
  });
  await clean();
});

test('events reach every listener of their name only', async () => {
  const { page, clean, host } = await withBridge();
  await page.evaluate(() => {
    window.__got = [];
    window.ksBridge.listen('progress', (p) => window.__got.push(['one', p]));
    window.ksBridge.listen('progress', (p) => window.__got.push(['two', p]));
    window.ksBridge.listen('other', (p) => window.__got.push(['other', p]));
  });
  await host({ event: 'progress', payload: { step: 'files', value: 0.25 } });
  assert.deepEqual(await page.evaluate(() => window.__got), [
    ['one', { step: 'files', value: 0.25 }],
    ['two', { step: 'files', value: 0.25 }],
  ]);
  await clean();
});

test('minimise and dragging post their host messages; buttons in the title bar do not drag', async () => {
  const { page, clean, posted, host } = await withBridge();
  await host({ id: (await posted())[0].id, ok: setupRecord() });
  await page.waitForFunction(() => window.__posted.some((m) => m.cmd === 'ready'));
  const hostMessages = async () => (await posted()).filter((m) => m.host);
  const box = await page.locator('.bar').boundingBox();
  const cases = [
    ['title text', () => page.click('#barTitle'), [{ host: 'drag' }]],
    ['icon', () => page.click('.bar-icon'), [{ host: 'drag' }]],
    ['empty title bar', () => page.mouse.click(box.x + 300, box.y + 20), [{ host: 'drag' }]],
    ['right button on the title', () => page.click('#barTitle', { button: 'right' }), []],
    ['language button', () => page.click('#lang'), []],
    ['close button', () => page.click('#close'), []],
    ['minimise button', () => page.click('#min'), [{ host: 'minimize' }]],
    ['outside the region', () => page.click('#wTitle'), []],
  ];
  for (const [name, act, expected] of cases) {
    const before = (await hostMessages()).length;
    await act();
    assert.deepEqual((await hostMessages()).slice(before), expected, name);
  }
  await clean();
});
