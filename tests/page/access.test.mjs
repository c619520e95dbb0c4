// The page for every user: larger text (the web view's zoom and Windows' text size draw it larger
// in the same window), contrast themes, screen readers, the keyboard and reduced motion.
//
// Larger text is emulated as the web view zooms: the window keeps its 600 x 440 device pixels and
// the page gets 600/z x 440/z CSS pixels, each drawn z device pixels wide (see `zoomed`).
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  environment, openPage, setupRecord, shot, zoomed, frames, waitScreen,
} from './harness.mjs';
import { SCREENS, PASSIVE, ready } from './screen-cases.mjs';

const env = environment({ before, after });

const ZOOMS = [1, 1.25, 1.5, 2];
const THEMES = ['dark', 'light'];

// What keeps the user from reaching the shown screen at this size, in one look at the page: the
// title bar or the footer out of place, the window's content moved, text pushed sideways out of
// a box, an error detail showing fewer than three of its lines.
function frameProblems() {
  const problems = [];
  const passive = document.body.classList.contains('passive');
  const section = document.querySelector('section.on');
  if (!passive) {
    const bar = document.querySelector('.bar').getBoundingClientRect();
    const foot = document.querySelector('.foot').getBoundingClientRect();
    if (bar.top !== 0 || bar.height !== 40) problems.push(`title bar at ${bar.top}, ${bar.height} high`);
    if (Math.abs(foot.bottom - innerHeight) > 0.5 || foot.height !== 40) problems.push(`footer ends at ${foot.bottom} of ${innerHeight}`);
  }
  for (const el of [document.scrollingElement, document.body, document.querySelector('.frame'), document.querySelector('.screens')]) {
    if (el.scrollTop !== 0 || el.scrollLeft !== 0) problems.push(`${el.className || el.tagName} scrolled`);
  }
  if (section.scrollWidth > section.clientWidth + 1) problems.push(`${section.dataset.screen} is ${section.scrollWidth} wide in ${section.clientWidth}`);
  for (const el of section.querySelectorAll('.btn, .detail')) {
    if (!el.getClientRects().length) continue;
    if (el.scrollWidth > el.clientWidth + 1) problems.push(`${el.id} cut sideways`);
    const lines = el.clientHeight / parseFloat(getComputedStyle(el).lineHeight);
    if (el.classList.contains('detail') && el.scrollHeight > el.clientHeight + 1 && lines < 2.95) problems.push(`${el.id} shows ${lines.toFixed(2)} lines`);
  }
  return problems;
}

// Where the focused element and its ring are, against the part of the window it may use: the
// screens area between the title bar and the footer, or the whole window for the bar's and the
// footer's own controls.
function focusPlace() {
  const el = document.activeElement;
  if (!el || el === document.body) return null;
  const section = el.closest('section');
  const area = section ? section.getBoundingClientRect() : { top: 0, bottom: innerHeight };
  // A check box is drawn by its card.
  const shape = (el.closest('.card') || el).getBoundingClientRect();
  const style = getComputedStyle(el.closest('.card')?.querySelector('.switch, .box') || el);
  const grow = style.outlineStyle === 'none' ? 0 : parseFloat(style.outlineOffset) + parseFloat(style.outlineWidth);
  const ring = { top: shape.top - grow, bottom: shape.bottom + grow, left: shape.left - grow, right: shape.right + grow };
  const inside = (r) => r.top >= Math.max(area.top, 0) - 0.5 && r.bottom <= Math.min(area.bottom, innerHeight) + 0.5
    && r.left >= -0.5 && r.right <= innerWidth + 0.5;
  return { id: el.id || el.className, shapeInside: inside(shape), ringInside: inside(ring), ring: style.outlineStyle };
}

// The shown screen's controls (a check box counts as its card).
const controls = (page) => page.evaluate(() => [...document.querySelectorAll('section.on button, section.on input, section.on [tabindex="0"]')]
  .filter((el) => (el.closest('.card') || el).getClientRects().length && !el.disabled).map((el) => el.id));

// One round of Tab through the page: every stop, where it landed and whether it and its ring
// were in sight.
async function tabRound(page) {
  const stops = [];
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press('Tab');
    const place = await page.evaluate(focusPlace);
    if (!place) continue;
    if (stops.some((s) => s.id === place.id)) break;
    stops.push(place);
  }
  return stops;
}

// The wheel over the screen (at its side, off any box that scrolls by itself), all the way down
// and all the way up: the end of the screen's content, and then its start, come into sight
// between the title bar and the footer, so everything between passes through.
async function wheelReach(page) {
  const box = await page.evaluate(() => {
    const r = document.querySelector('section.on').getBoundingClientRect();
    return { x: r.left + 6, y: r.top + r.height / 2 };
  });
  await page.mouse.move(box.x, box.y);
  const seen = {};
  for (const [dy, end] of [[4000, 'last'], [-4000, 'first']]) {
    await page.mouse.wheel(0, dy);
    await page.waitForFunction((down) => {
      const s = document.querySelector('section.on');
      return down ? s.scrollTop >= s.scrollHeight - s.clientHeight - 1 : s.scrollTop === 0;
    }, dy > 0);
    seen[end] = await page.evaluate((which) => {
      const section = document.querySelector('section.on');
      const area = section.getBoundingClientRect();
      const el = which === 'last' ? section.lastElementChild : section.firstElementChild;
      const r = el.getBoundingClientRect();
      const ok = which === 'last' ? r.bottom <= area.bottom + 0.5 : r.top >= area.top - 0.5;
      return ok ? true : `${el.id || el.className} at ${r.top}-${r.bottom} in ${area.top}-${area.bottom}`;
    }, end);
  }
  return seen;
}

describe('larger text and contrast themes, every screen', () => {
  for (const lang of ['tr', 'en']) {
    for (const [name, [over, viewport, reach]] of Object.entries(SCREENS)) {
      test(`${lang}-${name}`, async () => {
        const { page, clean } = await openPage(env, { bridge: setupRecord({ lang, ...over }), viewport, reducedMotion: 'reduce' });
        await ready(page);
        await reach(page, lang);
        const zoom = await zoomed(page, viewport);

        // Pictures first, with the focus where the page put it.
        await zoom.set(1.5);
        await zoom.capture(`${lang}-${name}-150`);
        await zoom.set(1);
        for (const theme of THEMES) {
          await page.emulateMedia({ forcedColors: 'active', colorScheme: theme });
          await frames(page);
          await shot(page, `${lang}-${name}-contrast-${theme}`);
        }
        await page.emulateMedia({ forcedColors: 'none', colorScheme: 'dark' });

        const all = await controls(page);
        for (const z of ZOOMS) {
          await zoom.set(z);
          const at = `at ${z * 100} %`;
          assert.deepEqual(await page.evaluate(frameProblems), [], `${at}: the frame holds`);
          const stops = await tabRound(page);
          assert.deepEqual(all.filter((id) => !stops.some((s) => s.id === id)), [], `${at}: Tab reaches every control`);
          assert.deepEqual(stops.filter((s) => !s.shapeInside || !s.ringInside || s.ring === 'none').map((s) => s.id), [],
            `${at}: each Tab stop is in sight with its ring: ${JSON.stringify(stops)}`);
          assert.deepEqual(await page.evaluate(frameProblems), [], `${at}: Tab moved nothing but the screen`);
          assert.deepEqual(await wheelReach(page), { last: true, first: true }, `${at}: the wheel reaches both ends`);
        }
        await clean();
      });
    }
  }
});

describe('contrast themes', () => {
  // [what, setup, steps to the screen, the element, what changes its state]
  const CHANGES = [
    ['the desktop switch', {}, (page) => page.click('#opts'), '.toggle .switch', (page) => page.click('.card.toggle')],
    ['the remove-data box', { mode: 'uninstall' }, async () => {}, '#removeCard .box', (page) => page.click('#removeCard')],
    ['the progress ring', {}, (page) => page.click('#go'), '#pBar', (page) => page.evaluate(() => window.__emit('progress', { step: 'files', value: 0.62 }))],
    ['the passive bar', { passive: true }, async () => {}, '#mProgress', (page) => page.evaluate(() => window.__emit('progress', { step: 'files', value: 0.62 }))],
  ];
  for (const theme of THEMES) {
    for (const [what, over, reach, selector, change] of CHANGES) {
      test(`${theme}: ${what} looks different before and after`, async () => {
        const viewport = over.passive ? PASSIVE : undefined;
        const { page, clean } = await openPage(env, { bridge: setupRecord(over), viewport, reducedMotion: 'reduce' });
        await page.emulateMedia({ forcedColors: 'active', colorScheme: theme });
        await ready(page);
        await reach(page);
        // No focus ring in the pictures: only the state is compared.
        await page.mouse.click(2, 200);
        await frames(page);
        const before = await page.locator(selector).screenshot();
        await change(page);
        await frames(page, 3);
        const after = await page.locator(selector).screenshot();
        assert.notDeepEqual(after, before);
        await clean();
      });
    }

    test(`${theme}: every kind of button is outlined`, async () => {
      const { page, clean } = await openPage(env, { bridge: setupRecord({ relation: 'same', installed: { dir: 'C:\\K', version: '1.4.0' } }), reducedMotion: 'reduce' });
      await page.emulateMedia({ forcedColors: 'active', colorScheme: theme });
      await ready(page);
      await page.evaluate(() => { window.__script.pick_dir = [{ ok: '' }]; });
      const borders = await page.evaluate(() => Object.fromEntries(['go', 'alt', 'change', 'lang'].map((id) => {
        const s = getComputedStyle(document.getElementById(id));
        return [id, s.borderTopStyle === 'solid' && parseFloat(s.borderTopWidth) >= 1 && s.borderTopColor !== getComputedStyle(document.body).backgroundColor];
      })));
      assert.deepEqual(borders, { go: true, alt: true, change: true, lang: true });
      await clean();
    });

    // Deleting the data is still told apart from the plain uninstall: its own colour, not the theme's.
    test(`${theme}: the uninstall with the data keeps its danger look`, async () => {
      const { page, clean } = await openPage(env, { bridge: setupRecord({ mode: 'uninstall' }), reducedMotion: 'reduce' });
      await page.emulateMedia({ forcedColors: 'active', colorScheme: theme });
      await ready(page);
      const look = () => page.evaluate(() => getComputedStyle(document.getElementById('unGo')).backgroundColor);
      const plain = await look();
      await page.click('#removeCard');
      assert.equal(await look(), 'rgb(179, 18, 58)', `the danger red, not ${plain}`);
      await clean();
    });

    // The ring's track and arc differ in shape, not in colour alone: at 40 % it never reads as a full circle.
    test(`${theme}: the progress ring's track and arc are told apart`, async () => {
      const { page, clean } = await openPage(env, { bridge: setupRecord(), reducedMotion: 'reduce' });
      await page.emulateMedia({ forcedColors: 'active', colorScheme: theme });
      await ready(page);
      const stroke = (selector) => page.evaluate((sel) => {
        const s = getComputedStyle(document.querySelector(sel));
        return { width: parseFloat(s.strokeWidth), dashes: s.strokeDasharray };
      }, selector);
      const [track, arc] = [await stroke('.ring-track'), await stroke('.ring-val')];
      assert.ok(arc.width >= 2 * track.width && track.dashes !== 'none', JSON.stringify({ track, arc }));
      await clean();
    });
  }
});

// The accessibility tree as a screen reader gets it, for the element `selector`.
async function spoken(page, selector) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
    const node = nodes[0];
    return { role: node.role?.value, name: node.name?.value ?? '', description: node.description?.value ?? '', value: node.value?.value };
  } finally {
    await cdp.detach();
  }
}

// Waits until the focus is on `id` after a screen change, and returns what is read out there.
async function landed(page, id) {
  await page.waitForFunction((i) => document.activeElement?.id === i, id, { timeout: 5000 })
    .catch(async () => assert.fail(`focus on ${await page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName)}, not ${id}`));
  const said = await spoken(page, `#${id}`);
  return `${said.name} ${said.description}`;
}

describe('screen readers and the keyboard', () => {
  const ok = (cmd) => (page) => page.evaluate((c) => window.__settle(c, { ok: null }), cmd);
  const fail = (cmd, code) => (page) => page.evaluate(([c, k]) => window.__settle(c, { err: { code: k, message: 'C:\\K\\korvena-zari.exe yazılamadı (Erişim engellendi. (os error 5)).' } }), [cmd, code]);
  const press = (key) => (page) => page.keyboard.press(key);
  const click = (id) => (page) => page.click(`#${id}`);
  const start = async () => {};

  // Flows of screen changes: [step, where the focus lands, what is read out there (null: the user
  // came back and needs no reading)].
  const FLOWS = {
    'install through options, back and forth, done': [{}, [
      [start, 'go', 'Kur Korvena Reza Stoğunuz her an göz önünde.'],
      [click('opts'), 'go2', 'Kur Kurulum seçenekleri'],
      [press('Escape'), 'opts', null],
      [press('Enter'), 'go2', 'Kur Kurulum seçenekleri'],
      [click('back'), 'opts', null],
      [click('go'), 'pBar', 'Kuruluyor…'],
      [ok('install'), 'open', "Korvena Reza'yı aç Korvena Reza hazır Başlat menüsünden ve masaüstünden açabilirsiniz."],
    ]],
    'running application, cancelled, then a failure': [{}, [
      [click('opts'), 'go2', 'Kur Kurulum seçenekleri'],
      [click('go2'), 'pBar', 'Kuruluyor…'],
      [fail('install', 'APP_RUNNING'), 'closeGo', 'Kapat ve devam et Korvena Reza şu an açık Devam etmek için uygulama kapatılacak.'],
      [press('Escape'), 'opts', null],
      [click('go'), 'pBar', 'Kuruluyor…'],
      [fail('install', 'APP_RUNNING'), 'closeGo', 'Korvena Reza şu an açık'],
      [click('runBack'), 'go', null],
      [click('go'), 'pBar', 'Kuruluyor…'],
      [fail('install', 'FAILED'), 'retry', 'Tekrar dene Kurulum tamamlanamadı Tekrar deneyin. Sorun sürerse destek@korvena.example adresine yazın. C:\\K\\korvena-zari.exe yazılamadı'],
    ]],
    'uninstall in English: running, back, done': [{ mode: 'uninstall', lang: 'en' }, [
      [start, 'unGo', 'Uninstall Uninstall Korvena Dazed? The app and its shortcuts will be removed from this PC.'],
      [click('unGo'), 'pBar', 'Uninstalling…'],
      [fail('uninstall', 'APP_RUNNING'), 'closeGo', 'Close and continue Korvena Dazed is open'],
      [press('Escape'), 'unGo', null],
      [click('unGo'), 'pBar', 'Uninstalling…'],
      [ok('uninstall'), 'finish', 'Close Korvena Dazed is uninstalled Your data is kept on this PC.'],
    ]],
    'passive update that fails': [{ passive: true }, [
      [start, 'mProgress', 'Korvena Reza güncelleniyor'],
      [fail('install', 'FAILED'), 'mClose', 'Kapat Güncelleme tamamlanamadı Tekrar deneyin. Sorun sürerse destek@korvena.example adresine yazın. C:\\K\\korvena-zari.exe yazılamadı'],
    ]],
  };
  for (const [name, [over, steps]] of Object.entries(FLOWS)) {
    test(`focus after every screen change: ${name}`, async () => {
      const viewport = over.passive ? PASSIVE : undefined;
      const { page, clean } = await openPage(env, { bridge: setupRecord(over), viewport });
      await ready(page);
      for (const [step, id, reads] of steps) {
        await step(page);
        const said = await landed(page, id);
        if (reads !== null) assert.ok(said.includes(reads), `on ${id} a screen reader reads "${said}", not "${reads}"`);
      }
      await clean();
    });
  }

  test('the progress bar carries its value and step; the live region tells the steps and the end', async () => {
    const { page, clean } = await openPage(env, { bridge: setupRecord({ relation: 'upgrade', installed: { dir: 'C:\\K', version: '1.3.0' } }) });
    await ready(page);
    await page.evaluate(() => {
      window.__live = [];
      new MutationObserver(() => window.__live.push(document.getElementById('live').textContent))
        .observe(document.getElementById('live'), { childList: true, characterData: true, subtree: true });
    });
    await page.click('#go');
    await landed(page, 'pBar');
    for (const value of [0.2, 0.62]) await page.evaluate((v) => window.__emit('progress', { step: 'files', value: v }), value);
    await page.waitForFunction(() => document.getElementById('pPct').textContent === '62%');
    assert.deepEqual(await spoken(page, '#pBar'), {
      role: 'progressbar', name: 'Güncelleniyor…', description: 'Dosyalar kopyalanıyor', value: 62,
    });
    await page.evaluate(() => { window.__emit('progress', { step: 'done', value: 1 }); window.__settle('install', { ok: null }); });
    await waitScreen(page, 'done');
    assert.deepEqual(await page.evaluate(() => window.__live), ['Hazırlanıyor', 'Dosyalar kopyalanıyor', 'Tamamlandı', 'Korvena Reza güncellendi']);
    assert.equal(await page.getAttribute('#live', 'role'), 'status');
    await clean();
  });

  test('the passive bar carries its value; a refused folder is told', async () => {
    const passive = await openPage(env, { bridge: setupRecord({ passive: true, lang: 'en' }), viewport: PASSIVE });
    await passive.page.waitForFunction(() => window.__calls.some((c) => c.cmd === 'install'));
    await passive.page.evaluate(() => window.__emit('progress', { step: 'shortcuts', value: 0.45 }));
    await passive.page.waitForFunction(() => document.getElementById('mPct').textContent === '45%');
    assert.deepEqual(await spoken(passive.page, '#mProgress'), {
      role: 'progressbar', name: 'Updating Korvena Dazed', description: 'Creating shortcuts', value: 45,
    });
    await passive.clean();

    const { page, clean } = await openPage(env, { bridge: setupRecord() });
    await ready(page);
    await page.click('#opts');
    await page.evaluate(() => { window.__script.pick_dir = [{ err: 'Bu klasöre yazılamıyor.' }]; });
    await page.click('#change');
    await page.waitForFunction(() => document.getElementById('live').textContent === 'Bu klasöre yazılamıyor.');
    assert.match((await spoken(page, '#change')).description, /Bu klasöre yazılamıyor\.$/);
    await clean();
  });

  test('the document is named in the page language', async () => {
    const { page, clean } = await openPage(env, { bridge: setupRecord() });
    await ready(page);
    assert.deepEqual(await page.evaluate(() => [document.title, document.documentElement.lang]), ['Korvena Reza Zavivedi', 'tr']);
    await page.click('#lang');
    assert.deepEqual(await page.evaluate(() => [document.title, document.documentElement.lang]), ['Korvena Dazed Setup', 'en']);
    await clean();
  });

  // Where the page puts the focus, it shows no ring until a key is pressed; after Tab the
  // focused control has one, and the next pointer press hides it again.
  for (const [what, over, viewport, focused, key] of [
    ['the welcome screen', {}, undefined, 'go', 'Tab'],
    ['the uninstall screen', { mode: 'uninstall' }, undefined, 'unGo', 'Tab'],
    // Nothing to Tab to while the update runs: an arrow key tells of the keyboard as well.
    ['the small update window', { passive: true }, PASSIVE, 'mProgress', 'ArrowDown'],
  ]) {
    test(`${what}: the focus placed without a ring until the keyboard is used`, async () => {
      const { page, clean } = await openPage(env, { bridge: setupRecord(over), viewport });
      await ready(page);
      await landed(page, focused);
      const ring = () => page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
      assert.equal(await page.evaluate(() => document.body.classList.contains('kbd')), false, 'no keyboard class at the start');
      assert.equal(await ring(), 'none', 'no ring before a key is pressed');
      await page.keyboard.press(key);
      assert.equal(await ring(), 'solid', `a ring after ${key}`);
      await page.mouse.click(2, 100);
      await page.focus(`#${focused}`);
      assert.equal(await ring(), 'none', 'none again after a pointer press');
      await clean();
    });
  }
});
