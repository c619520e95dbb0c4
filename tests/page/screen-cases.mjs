// The page's screens as the tests reach them: each with its setup record, its window and the
// steps from the start to it. Shared by the screen and the accessibility tests.
import { waitScreen } from './harness.mjs';

export const NORMAL = { width: 600, height: 440 };
export const PASSIVE = { width: 440, height: 172 };
const upgrade = { relation: 'upgrade', installed: { dir: 'C:\\K', version: '1.3.2' } };
const fail = { code: 'FAILED', message: 'C:\\Users\\Ayşe\\AppData\\Local\\Korvena Reza\\korvena-zari.exe.yeni yazılamadı (Disk dolu. (os error 112)).' };
const longFail = {
  code: 'FAILED',
  message: 'C:\\Users\\Ayşe Yılmaz-Karaağaçlı\\AppData\\Local\\Korvena Reza\\korvena-zari.exe.yeni, C:\\Users\\Ayşe Yılmaz-Karaağaçlı\\AppData\\Local\\Korvena Reza\\korvena-zari.exe üzerine taşınamadı (İşlem, dosyaya başka bir işlem tarafından erişildiği için bu dosyaya erişemiyor. (os error 32)).',
};
// A refusal of the folder dialog's own service, two lines long on the options screen.
const REFUSAL = {
  tr: 'Seçilen konum bir klasör yoluna çevrilemedi: \\\\sunucu\\paylaşım\\Uygulamalar (Belirtilen ağ adı artık kullanılamıyor. (0x80070040))',
  en: 'The chosen place could not be turned into a folder path: \\\\server\\share\\Programs (The specified network name is no longer available. (0x80070040))',
};

export const ready = (page) => page.waitForFunction(() => window.__calls.some((c) => c.cmd === 'ready'));

// name -> [setup overrides, viewport, steps to reach the screen]
export const SCREENS = {
  'welcome-fresh': [{}, NORMAL, async () => {}],
  'welcome-upgrade': [upgrade, NORMAL, async () => {}],
  'welcome-same': [{ relation: 'same', installed: { dir: 'C:\\K', version: '1.4.0' } }, NORMAL, async () => {}],
  'welcome-newer': [{ relation: 'newer', installed: { dir: 'C:\\K', version: '2.1.0' } }, NORMAL, async () => {}],
  options: [{}, NORMAL, async (page) => { await page.click('#opts'); }],
  'options-refused': [{}, NORMAL, async (page, lang) => {
    await page.click('#opts');
    await page.evaluate((text) => { window.__script.pick_dir = [{ err: text }]; }, REFUSAL[lang]);
    await page.click('#change');
    await page.waitForFunction(() => !document.getElementById('dirErr').hidden);
  }],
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
  'error-long': [{}, NORMAL, async (page) => {
    await page.evaluate((f) => { window.__script.install = [{ err: f }]; }, longFail);
    await page.click('#go');
    await waitScreen(page, 'error');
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
  'passive-failed-long': [{ passive: true, ...upgrade }, PASSIVE, async (page) => {
    await page.evaluate((f) => window.__settle('install', { err: f }), longFail);
    await page.waitForFunction(() => !document.getElementById('mErr').hidden);
  }],
};

// Where the shown screen leaves its window or cuts a text: elements outside it, buttons whose
// label wraps, boxes that cut a line sideways, and scrolling boxes whose height shows part of a
// line. The folder box cuts the beginning of a long path on purpose (its tooltip has it all).
export function fitProblems() {
  const section = document.querySelector('section.on');
  const area = section.getBoundingClientRect();
  const shown = (el) => el.getClientRects().length > 0;
  const all = [...section.querySelectorAll('*')].filter((el) => el instanceof HTMLElement && shown(el));
  const outside = all.filter((el) => {
    const r = el.getBoundingClientRect();
    return r.width > 0 && (r.bottom > area.bottom + 0.5 || r.top < area.top - 0.5 || r.right > area.right + 0.5 || r.left < area.left - 0.5);
  }).map((el) => el.id || el.className);
  const wrapped = [...section.querySelectorAll('.btn')].filter((b) => shown(b) && b.scrollWidth > b.clientWidth + 1).map((b) => b.id);
  // A fact is a chip of one line: a text broken over two reads as two facts.
  for (const fact of section.querySelectorAll('.facts li')) {
    const words = document.createRange();
    words.selectNodeContents(fact.lastElementChild);
    const lines = new Set([...words.getClientRects()].map((r) => Math.round(r.top)));
    if (shown(fact) && lines.size > 1) wrapped.push(`fact "${fact.textContent}"`);
  }
  const cut = all.filter((el) => {
    const style = getComputedStyle(el);
    if (el.id === 'dirText' || (style.overflowX === 'visible' && style.overflowY === 'visible')) return false;
    if (el.scrollWidth > el.clientWidth + 1) return true;
    if (el.scrollHeight <= el.clientHeight + 1) return false;
    // A scrolling box's bottom padding scrolls with its content: at rest, text shows from the
    // top padding down to the box's inner edge.
    const lines = (el.clientHeight - parseFloat(style.paddingTop)) / parseFloat(style.lineHeight);
    return Math.abs(lines - Math.round(lines)) > 0.05;
  }).map((el) => el.id || el.className);
  return { outside, wrapped, cut, doc: document.documentElement.scrollHeight <= innerHeight };
}
