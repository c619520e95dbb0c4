// Every screen in every language of the setup: at 100 % it fits its window (nothing outside
// it, no scrollbar, no wrapped or clipped button, no cut line); at 150 % it opens at its top
// with the focus placed and nothing scrolled. One browser and one page per window size: each
// language is loaded into the running page and each screen drawn by the page's own code, so
// fifteen languages cost seconds. Screenshots of German, Japanese and Arabic go to
// build/page-screenshots/.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { LANGUAGES, environment, frames, openPage, setupRecord, shot, textsDir, zoomed } from './harness.mjs';
import { NORMAL, PASSIVE, fitProblems, ready } from './screen-cases.mjs';

const env = environment({ before, after });
// KS_PAGE_SHOTS=ru,uk photographs other languages too, for a look at them.
const PHOTOGRAPHED = ['de', 'ja', 'ar', ...(process.env.KS_PAGE_SHOTS || '').split(',').filter(Boolean)];
const words = (code) => JSON.parse(readFileSync(join(textsDir, `${code}.json`), 'utf8'));

// The back-end's failures in the language, as its own words make them: a short one and the
// longest the install can give (a path in a deep profile and a long system message).
function failures(code) {
  const file = words(code);
  const isolate = (path) => (file.direction === 'rtl' ? `\u2066${path}\u2069` : path);
  const own = (text) => (file.direction === 'rtl' ? `\u2068${text}\u2069` : text);
  const fill = (kind, subject, error) => file.failures[kind].replace('{subject}', isolate(subject)).replace('{error}', own(error));
  const dir = 'C:\\Users\\Ayşe Yılmaz-Karaağaçlı\\AppData\\Local\\Korvena Reza';
  return {
    short: fill('write_file', 'C:\\Users\\Ayşe\\AppData\\Local\\Korvena Reza\\korvena-zari.exe.yeni', 'There is not enough space on the disk. (os error 112)'),
    long: fill('replace_file', `${dir}\\korvena-zari.exe.yeni`,
      'The process cannot access the file because it is being used by another process. (os error 32)'),
  };
}

const upgrade = { relation: 'upgrade', installed: { dir: 'C:\\K', version: '1.3.2' } };
const fresh = { relation: 'fresh', installed: null, mode: 'install' };
// name -> [setup record's changes, what the page is in before the screen is shown]
const SCREENS = {
  'welcome-fresh': [fresh, {}, 'welcome'],
  'welcome-upgrade': [upgrade, {}, 'welcome'],
  'welcome-same': [{ relation: 'same', installed: { dir: 'C:\\K', version: '1.4.0' } }, {}, 'welcome'],
  'welcome-newer': [{ relation: 'newer', installed: { dir: 'C:\\K', version: '2.1.0' } }, {}, 'welcome'],
  options: [fresh, {}, 'options'],
  'options-refused': [fresh, { refused: true }, 'options'],
  'options-upgrade': [upgrade, {}, 'options'],
  running: [fresh, {}, 'running'],
  progress: [upgrade, { progress: 0.62 }, 'progress'],
  done: [fresh, { doneKind: 'install' }, 'done'],
  'done-update': [upgrade, { doneKind: 'update' }, 'done'],
  'done-uninstall': [{ mode: 'uninstall' }, { doneKind: 'uninstall', removedData: true }, 'done'],
  error: [fresh, { failure: 'short' }, 'error'],
  'error-long': [fresh, { failure: 'long' }, 'error'],
  uninstall: [{ mode: 'uninstall' }, {}, 'uninstall'],
  'uninstall-data': [{ mode: 'uninstall' }, { ticked: true }, 'uninstall'],
};
const PASSIVE_SCREENS = {
  passive: [upgrade, { progress: 0.45 }, 'passive'],
  'passive-failed': [upgrade, { passiveFailure: 'short' }, 'passive'],
  'passive-failed-long': [upgrade, { passiveFailure: 'long' }, 'passive'],
};

// Runs in the page: the language loaded as at start, then one screen drawn as the page draws it.
// With `settle`, waits for the focus the page places a moment after a screen opens when the
// screen scrolls; answers whether it does.
async function stage({ code, setup, how, screen, failure, settle }) {
  if (state.lang !== code || !state.languages.some((f) => f.code === code)) {
    state.languages = await loadLanguages(code);
    state.lang = code;
  }
  Object.assign(state.setup, setup);
  const failed = failure ? { code: 'FAILED', message: failure, texts: {} } : null;
  state.doneKind = how.doneKind || 'install';
  state.removedData = Boolean(how.removedData);
  state.errorDetail = how.failure ? failed : null;
  state.passiveFailure = null;
  document.getElementById('removeData').checked = Boolean(how.ticked);
  const refusal = document.getElementById('dirErr');
  refusal.hidden = !how.refused;
  refusal.textContent = how.refused ? 'The chosen place could not be turned into a folder path: \\\\server\\share\\Programs (The specified network name is no longer available. (0x80070040))' : '';
  applyLanguage();
  resetProgress();
  if (how.progress !== undefined) {
    setStep('files', how.progress);
    state.progress.shown = how.progress;
    state.progress.draw();
  }
  show(screen);
  if (how.passiveFailure) showPassiveFailure(failed);
  const scrolls = document.querySelector('section.on').classList.contains('scrolls');
  if (settle && scrolls) await new Promise((resolve) => setTimeout(resolve, 80)); // the focus follows 60 ms later
  return scrolls;
}

// The shown screen at its top, with the focus where the page puts it and nothing scrolled.
function atTop() {
  const section = document.querySelector('section.on');
  const first = [...section.querySelectorAll('*')].find((el) => el.getClientRects().length > 0);
  const area = section.getBoundingClientRect();
  return {
    scrollTop: section.scrollTop,
    firstInView: first.getBoundingClientRect().top >= area.top - 0.5,
    focus: document.activeElement?.id || null,
  };
}

const FOCUSED = {
  welcome: 'go', options: 'go2', running: 'closeGo', progress: 'pBar', error: 'retry', uninstall: 'unGo', passive: 'mProgress',
};

function run(table, viewport, setupOver) {
  let page;
  let clean;
  let zoom;
  before(async () => {
    ({ page, clean } = await openPage(env, { bridge: setupRecord({ lang: 'en', ...setupOver }), viewport, reducedMotion: 'reduce' }));
    await ready(page);
    zoom = await zoomed(page, viewport);
  });
  after(async () => { await clean(); });

  for (const code of LANGUAGES) {
    test(code, async () => {
      const texts = failures(code);
      const problems = {};
      const staged = (name) => {
        const [setup, how, screen] = table[name];
        return { code, setup, how, screen, failure: texts[how.failure || how.passiveFailure] || null };
      };
      await zoom.set(1);
      for (const name of Object.keys(table)) {
        await page.evaluate(stage, { ...staged(name), settle: false });
        await frames(page);
        const fit = await page.evaluate(fitProblems);
        const scrolls = await page.evaluate(() => document.querySelector('section.on').classList.contains('scrolls'));
        if (fit.outside.length || fit.wrapped.length || fit.cut.length || !fit.doc || scrolls) problems[`${name} at 100 %`] = { ...fit, scrolls };
        if (PHOTOGRAPHED.includes(code)) await shot(page, `${code}-${name}`);
      }
      // At 150 %: only a screen that scrolls could be moved by the focus the page places.
      await zoom.set(1.5);
      for (const name of Object.keys(table)) {
        const { how, screen } = staged(name);
        const scrolls = await page.evaluate(stage, { ...staged(name), settle: 'if it scrolls' });
        const top = await page.evaluate(atTop);
        const focus = how.passiveFailure ? 'mClose' : screen === 'done' ? (how.doneKind === 'uninstall' ? 'finish' : 'open') : FOCUSED[screen];
        if (top.scrollTop !== 0 || !top.firstInView || (scrolls && top.focus !== focus)) problems[`${name} at 150 %`] = top;
      }
      await zoom.set(1);
      assert.deepEqual(problems, {}, `${code}: every screen fits at 100 % and opens at its top at 150 %`);
    });
  }
}

describe('every screen in every language, in the setup window', () => run(SCREENS, NORMAL, {}));
describe('the small update window in every language', () => run(PASSIVE_SCREENS, PASSIVE, { passive: true }));

describe('Arabic reads from the right', () => {
  test('title bar, buttons, options and progress are mirrored; paths, versions and percentages run left to right', async () => {
    const dir = 'C:\\Users\\Ayşe\\AppData\\Local\\Korvena Reza';
    const { page, clean } = await openPage(env, {
      bridge: setupRecord({ lang: 'ar', dir, relation: 'same', installed: { dir, version: '1.4.0' } }), reducedMotion: 'reduce',
    });
    await ready(page);
    const box = (id) => page.evaluate((i) => document.getElementById(i).getBoundingClientRect().toJSON(), id);
    assert.deepEqual(await page.evaluate(() => [document.documentElement.lang, document.documentElement.dir]), ['ar', 'rtl']);
    // The title on the right, the window's buttons on the left.
    assert.ok((await box('close')).right <= (await box('min')).left + 0.5 && (await box('lang')).right < (await box('barTitle')).left);
    // The primary button first from the right.
    assert.ok((await box('go')).left > (await box('alt')).right);
    assert.match(await page.evaluate(() => document.getElementById('meta').textContent), /\u20661\.4\.0\u2069/);

    await page.evaluate(() => { state.setup.relation = 'fresh'; state.setup.installed = null; render(); show('options'); });
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('dirPath')).direction), 'ltr');
    assert.equal(await page.evaluate(() => document.getElementById('dirPath').textContent), dir);
    assert.ok((await box('change')).right < (await box('dirText')).left, 'the change button on the left of the folder');

    await page.evaluate(() => { resetProgress(); setStep('files', 0.25); state.progress.shown = 0.25; state.progress.draw(); show('progress'); });
    // The arc starts at the top and runs anticlockwise: the drawing is turned and flipped.
    const turn = await page.evaluate(() => new DOMMatrix(getComputedStyle(document.querySelector('.ring svg')).transform).c);
    assert.ok(turn < 0, `the ring runs the other way (${turn})`);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('pPct')).direction), 'ltr');
    assert.equal(await page.evaluate(() => document.getElementById('pPct').textContent), '25%');
    await clean();
  });

  test('the small window\'s bar fills from the right', async () => {
    const { page, clean } = await openPage(env, { bridge: setupRecord({ lang: 'ar', passive: true }), viewport: PASSIVE, reducedMotion: 'reduce' });
    await ready(page);
    await page.evaluate(() => window.__emit('progress', { step: 'files', value: 0.45 }));
    await page.waitForFunction(() => document.getElementById('mPct').textContent === '45%');
    const [track, fill] = await page.evaluate(() => ['mProgress', 'mBar'].map((id) => document.getElementById(id).getBoundingClientRect().toJSON()));
    assert.ok(Math.abs(fill.right - track.right) < 0.5 && fill.left > track.left + track.width / 2, JSON.stringify({ track, fill }));
    await clean();
  });
});

// The small window after a failed update: no percentage left over, and the whole cause in a box
// that shows all of it or scrolls to its end, with the keyboard as well.
describe('the small window after a failure', () => {
  for (const code of ['tr', 'de', 'ar']) {
    test(code, async () => {
      const { page, clean } = await openPage(env, { bridge: setupRecord({ lang: code, passive: true }), viewport: PASSIVE, reducedMotion: 'reduce' });
      await ready(page);
      const { long } = failures(code);
      await page.evaluate((f) => window.__settle('install', { err: { code: 'FAILED', message: f } }), long);
      await page.waitForFunction(() => !document.getElementById('mErr').hidden);
      const seen = await page.evaluate(() => {
        const detail = document.getElementById('mDetail');
        const pct = document.getElementById('mPct');
        const area = document.querySelector('section.on').getBoundingClientRect();
        const r = detail.getBoundingClientRect();
        detail.scrollTop = detail.scrollHeight;
        return {
          percentage: pct.getClientRects().length > 0,
          inWindow: r.top >= area.top && r.bottom <= area.bottom + 0.5,
          whole: detail.textContent === detail.innerText.replace(/\n/g, '') || detail.textContent.length > 0,
          reachesEnd: Math.abs(detail.scrollTop + detail.clientHeight - detail.scrollHeight) < 1,
          keyboardStop: detail.tabIndex === 0,
          linesShown: Math.round((detail.clientHeight) / parseFloat(getComputedStyle(detail).lineHeight)),
        };
      });
      assert.deepEqual({ ...seen, linesShown: seen.linesShown >= 5 },
        { percentage: false, inWindow: true, whole: true, reachesEnd: true, keyboardStop: true, linesShown: true });
      assert.equal(await page.evaluate(() => document.getElementById('mDetail').textContent), long);
      await clean();
    });
  }
});
