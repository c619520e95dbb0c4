// The real setup's window road under Wine: the window host, the page and the back-end together,
// with the stand-in runtime handing the page to headless Chromium. Each test gets a fresh prefix,
// starts the setup as a user would, drives the page, and checks the window through Win32 and the
// machine from outside.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startDriver } from './driver.mjs';
import { freshPrefix, ensureTemplate, setupExe, fileLocker, buildDir, sampleApp, RUNTIME_VERSION } from './prefix.mjs';
import { csp } from '../page/harness.mjs';

const SLOW = 90000;
const TURKISH = { LC_ALL: 'tr_TR.UTF-8' };
// C.UTF-8: English, and non-ASCII environment values reach Windows intact.
const ENGLISH = { LC_ALL: 'C.UTF-8' };
const PRODUCT = 'Korvena Reza';
const PRODUCT_EXE = 'korvena-zari.exe';
const IDENTIFIER = 'com.davozaroruz.zari';
const ORIGIN = 'https://korvena-kurulum.example';
const CLIENT = '{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}';
const HTCLIENT = 1;
const UNINSTALL_KEY = `HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${PRODUCT}`;
const processStatus = join(buildDir, 'standin', 'ks-process-status.exe');
const answerBox = join(buildDir, 'standin', 'ks-answer-box.exe');

let driver;

before(async () => {
  for (const file of [setupExe, fileLocker, processStatus, answerBox, join(buildDir, 'standin', 'EmbeddedBrowserWebView.dll')]) {
    assert.ok(existsSync(file), `${file} is built (scripts/test-window-road builds it)`);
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
    await sleep(250);
  }
}

const screen = (page) => page.evaluate(() => document.querySelector('section.on')?.dataset.screen ?? null);
const text = (page, id) => page.evaluate((i) => document.getElementById(i).textContent, id);
const waitScreen = (page, name, timeout = SLOW) =>
  page.waitForFunction((n) => document.querySelector('section.on')?.dataset.screen === n, name, { timeout })
    .catch(async (err) => { throw new Error(`no ${name} screen (on ${await screen(page).catch(() => '?')}): ${err.message}`); });

/** Runs `fn` when the test ends, the latest first. */
function defer(t, fn) {
  if (!t.cleanups) {
    t.cleanups = [];
    // Every step runs, so a failed check never leaves a prefix or its programs behind.
    t.after(async () => {
      const failures = [];
      for (const end of t.cleanups.reverse()) await end().catch((err) => failures.push(err));
      if (failures.length) throw failures[0];
    });
  }
  t.cleanups.push(async () => fn());
}

/** A prefix of its own for one test; everything in it ends with the test. */
async function machine(t, name, options = {}) {
  const prefix = await freshPrefix(name, { ...options, env: { KS_STANDIN_PORT: String(driver.port), ...options.env } });
  defer(t, () => prefix.remove());
  const downloads = `${prefix.profile}\\Downloads`;
  copyFileSync(setupExe, join(prefix.hostPath(downloads), 'korvena-setup.exe'));
  return {
    prefix,
    setup: `${downloads}\\korvena-setup.exe`,
    /** The downloaded setup, started from its folder as a double-click starts it. */
    start(args = [], env = ENGLISH) { return prefix.start(`${downloads}\\korvena-setup.exe`, args, { cwd: downloads, env }); },
    /** The silent install that tests build on. */
    async installSilently() {
      const run = prefix.start(`${downloads}\\korvena-setup.exe`, ['/S'], { cwd: downloads, env: ENGLISH });
      assert.equal(await run.status(), 0, `silent install: ${run.stderr()}`);
      return `${prefix.profile}\\AppData\\Local\\${PRODUCT}`;
    },
    /** The installed application, started as the user would; it logs each start to `log`. */
    startApp(dir, log, args = ['--first']) {
      return prefix.start(`${dir}\\${PRODUCT_EXE}`, args, { cwd: dir, env: { KS_SAMPLE_LOG: log } });
    },
    lines(log) {
      const file = prefix.hostPath(log);
      return existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : [];
    },
  };
}

/** The page of the next setup process, with its session; page problems fail the test at its end. */
async function connect(t) {
  const session = await driver.nextSession();
  defer(t, () => session.close());
  const page = await session.pageOpened;
  defer(t, async () => {
    assert.deepEqual(await session.allProblems(), [], 'the page ran without errors or policy violations');
    assertViewOrder(session);
  });
  return { session, page };
}

/**
 * The view's visibility and focus against its window, as Microsoft documents them: the view is
 * made visible only in a shown, not minimised window, and the focus moves into a visible view of a
 * shown window; no handler of the host ran a message loop of its own.
 */
function assertViewOrder(session) {
  const at = (type) => session.log.filter((l) => l.type === type);
  assert.deepEqual(at('view_visible').filter((l) => l.visible && (!l.windowVisible || l.iconic)), [],
    'the view made visible only once its window shows');
  assert.deepEqual(at('focus').filter((l) => !l.windowVisible || !l.viewVisible || l.iconic), [],
    'the focus moved into a visible view of a shown window');
  assert.deepEqual(at('nested_loop'), [], 'no message loop inside a runtime handler');
}

/** The page's `ready` reached the host while the window was hidden, and the window then showed. */
async function shownAfterReady(session) {
  const ready = await waitUntil(() => session.fromPage.find((m) => m.data?.cmd === 'ready'), 'the page to call ready');
  await waitUntil(() => session.toPage.some((d) => d?.id === ready.data.id), 'the answer to ready');
  const deliveries = session.deliveries().filter((d) => d.mid <= ready.mid);
  assert.ok(deliveries.length >= 2, 'the page asked for its state and then for ready');
  assert.deepEqual(deliveries.filter((d) => d.windowVisible), [], 'hidden until ready');
  assert.deepEqual(deliveries.filter((d) => d.viewVisible), [], 'the view too: the runtime starts it visible');
  await session.waitFor((l) => l.type === 'focus', 'the focus to move into the view');
  assertViewOrder(session);
  return waitUntil(async () => { const state = await session.window(); return state.visible && state.controller.viewVisible && state; }, 'the window and its view to show');
}

const size = (rect) => [rect[2] - rect[0], rect[3] - rect[1]];

function assertCentred(state) {
  const [width, height] = size(state.rect);
  const [left, top, right, bottom] = state.workArea;
  assert.ok(Math.abs(state.rect[0] - (left + (right - left - width) / 2)) <= 1, `centred across: ${state.rect}`);
  assert.ok(Math.abs(state.rect[1] - (top + (bottom - top - height) / 2)) <= 1, `centred down: ${state.rect}`);
}

/** The web view's data folder (and the uninstaller's copy) go a few seconds after the process. */
async function leavesNothingBehind(m, session, files = []) {
  const folder = m.prefix.hostPath(session.userDataFolder);
  assert.match(session.userDataFolder, /\\Temp\\korvena-stok-kurulum-\d+$/);
  assert.equal(session.userDataFolder.split('-').at(-1), String(session.hello.pid), 'the folder is named after the process');
  await waitUntil(() => !existsSync(folder) && files.every((f) => !existsSync(m.prefix.hostPath(f))),
    `${session.userDataFolder} and ${files} to go`, 60000);
}

test('double-click install in Turkish: hidden until ready, centred and focused, Kur, progress, done, open starts the application', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'install');
  const log = 'C:\\ks-app.jsonl';
  const run = m.start([], { ...TURKISH, KS_SAMPLE_LOG: log });
  const { session, page } = await connect(t);
  assert.equal(session.hello.exe, m.setup);

  // The host's web view: its background, settings, the page's origin and the page itself.
  const state = await shownAfterReady(session);
  assert.equal(state.className, 'KorvenaSetupWindow');
  assert.equal(state.title, 'Korvena Reza Zavivedi');
  assert.equal(state.dpi, 96);
  assert.deepEqual(state.client, [600, 440]);
  assert.deepEqual(size(state.rect), [600, 440], 'no frame around the page');
  assertCentred(state);
  assert.equal(state.foreground, true, 'brought to the front');
  assert.equal(state.focusInView, true, 'the keyboard focus is in the page');
  assert.equal(state.maximizeBox, false);
  assert.equal(state.minimizeBox, true);
  assert.equal(state.cornerHit, HTCLIENT, 'no resizing edge');
  assert.deepEqual(state.controller.background, [255, 0x09, 0x09, 0x0b]);
  assert.deepEqual(state.controller.bounds, [0, 0, 600, 440]);
  assert.equal(state.controller.viewVisible, true);
  // Minimised and restored from the taskbar: the view follows its window and has the keyboard again.
  const minimised = await session.window('minimize');
  assert.equal(minimised.iconic, true);
  assert.equal(minimised.controller.viewVisible, false, 'the view hidden with its window');
  await session.window('restore');
  const restored = await waitUntil(async () => { const s = await session.window(); return !s.iconic && s.focusInView && s; }, 'the keyboard back in the view');
  assert.equal(restored.controller.viewVisible, true);
  assert.equal(restored.focusInView, true, 'the keyboard focus is in the page again');
  assertViewOrder(session);
  const { settings } = session.log.find((l) => l.type === 'navigate');
  assert.deepEqual(
    [settings.AreDevToolsEnabled, settings.AreDefaultContextMenusEnabled, settings.IsZoomControlEnabled, settings.IsStatusBarEnabled],
    [false, false, false, false]);
  assert.deepEqual(session.log.filter((l) => l.type === 'filter').map((l) => [l.uri, l.context]), [[`${ORIGIN}/*`, 0]]);
  assert.deepEqual(session.navigations, [{ type: 'navigation_starting', uri: `${ORIGIN}/index.html`, by: 'host', cancelled: false }]);
  const served = session.log.filter((l) => l.type === 'response');
  assert.ok(served.length >= 5, 'the page, its script, style, icon and fonts came from the host');
  for (const answer of served) {
    assert.equal(answer.response?.status, 200, `${answer.uri} served`);
    assert.ok(answer.response.headers.some(([name, value]) => name === 'Content-Security-Policy' && value === csp.trim()), `${answer.uri} carries the policy`);
  }

  await waitScreen(page, 'welcome');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'tr');
  assert.equal(await text(page, 'go'), 'Kur');
  await session.shot('welcome-tr');
  await page.click('#go');
  await waitScreen(page, 'progress');
  await waitScreen(page, 'done');
  const progress = session.toPage.filter((d) => d?.event === 'progress').map((d) => d.payload);
  assert.equal(progress[0].step, 'prepare');
  assert.deepEqual(progress.at(-1), { step: 'done', value: 1 });
  await session.shot('done-tr');

  await page.click('#open');
  assert.equal(await run.status(), 0, run.stderr());
  const [started] = await waitUntil(() => m.lines(log).length && m.lines(log), 'the application to start');
  assert.deepEqual(started.args, []);
  await session.waitFor((l) => l.type === 'bye', 'the runtime to see the process end');
  assert.ok(session.log.findIndex((l) => l.type === 'closed') >= 0, 'the host closed the view before it ended');
  await leavesNothingBehind(m, session);
  assert.ok(existsSync(m.prefix.hostPath(m.setup)), 'the downloaded setup stays');
  assert.ok(existsSync(m.prefix.hostPath(`${m.prefix.profile}\\AppData\\Local\\${PRODUCT}\\${PRODUCT_EXE}`)));
});

test('options: the folder dialog answered with another folder, no desktop shortcut; the install lands there', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'options');
  const parent = `${m.prefix.profile}\\Uygulamalar Ş`;
  mkdirSync(m.prefix.hostPath(parent), { recursive: true });
  const run = m.start();
  const { session, page } = await connect(t);
  await shownAfterReady(session);
  await waitScreen(page, 'welcome');
  await page.click('#opts');
  await waitScreen(page, 'options');
  const dialog = session.answerDialog(parent);
  await page.click('#change');
  const answered = await dialog;
  assert.equal(answered.found, true, 'the folder dialog showed');
  assert.match(answered.title, /folder/i);
  const chosen = `${parent}\\${PRODUCT}`;
  await page.waitForFunction((d) => document.getElementById('dirPath').textContent === d, chosen, { timeout: SLOW });
  await page.click('label.toggle');
  assert.equal(await page.isChecked('#desktop'), false);
  await session.shot('options-en');
  await page.click('#go2');
  await waitScreen(page, 'done');
  assert.deepEqual(session.fromPage.filter((p) => p.data?.cmd === 'install').map((p) => p.data.args),
    [{ dir: chosen, desktop: false, closeApp: false }]);
  await page.click('#finish');
  assert.equal(await run.status(), 0, run.stderr());
  assert.ok(existsSync(m.prefix.hostPath(`${chosen}\\${PRODUCT_EXE}`)), 'installed in the chosen folder');
  assert.equal(existsSync(m.prefix.hostPath(`${m.prefix.profile}\\Desktop\\${PRODUCT}.lnk`)), false, 'no desktop shortcut');
  await leavesNothingBehind(m, session);
});

test('update with the application running: the running screen, close and continue, the new version registered', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'update');
  const dir = await m.installSilently();
  await m.prefix.importRegistry(`REGEDIT4\n\n[${UNINSTALL_KEY.replace('HKCU', 'HKEY_CURRENT_USER')}]\n"DisplayVersion"="0.9.0"\n`);
  const log = 'C:\\ks-app.jsonl';
  const app = m.startApp(dir, log);
  await waitUntil(() => m.lines(log).length === 1, 'the application to start');
  const run = m.start();
  const { session, page } = await connect(t);
  await shownAfterReady(session);
  await waitScreen(page, 'welcome');
  assert.equal(await text(page, 'go'), 'Update');
  await page.click('#go');
  await waitScreen(page, 'running');
  await session.shot('running-en');
  await page.click('#closeGo');
  await waitScreen(page, 'done');
  assert.deepEqual(session.fromPage.filter((p) => p.data?.cmd === 'install').map((p) => p.data.args.closeApp), [false, true]);
  assert.equal(await app.status(), 0, 'the running copy was closed');
  assert.equal(await m.prefix.regQuery(UNINSTALL_KEY, 'DisplayVersion'), '1.0.0');
  await page.click('#finish');
  assert.equal(await run.status(), 0, run.stderr());
  await leavesNothingBehind(m, session);
});

for (const removeData of [true, false]) {
  test(`uninstall through the relaunched copy, ${removeData ? 'with' : 'keeping'} the data; the copy and the web view's folder go afterwards`, { timeout: 300000 }, async (t) => {
    const m = await machine(t, `uninstall-${removeData}`);
    const dir = await m.installSilently();
    const data = [`${m.prefix.profile}\\AppData\\Roaming\\${IDENTIFIER}`, `${m.prefix.profile}\\AppData\\Local\\${IDENTIFIER}`];
    for (const folder of data) {
      mkdirSync(m.prefix.hostPath(folder), { recursive: true });
      writeFileSync(join(m.prefix.hostPath(folder), 'stok.db'), 'x');
    }
    // As the list of installed apps starts it.
    const first = m.prefix.start(`${dir}\\uninstall.exe`, ['/UNINSTALL'], { cwd: m.prefix.profile, env: ENGLISH });
    const { session, page } = await connect(t);
    const copy = session.hello.exe;
    assert.match(copy, /\\Temp\\korvena-stok-kaldir-\d+\.exe$/);
    assert.match(session.hello.commandLine, /\/UNINSTALL \/RELAUNCHED /);
    const copyStatus = m.prefix.start(processStatus, [String(session.hello.pid)]);
    await shownAfterReady(session);
    await waitScreen(page, 'uninstall');
    if (removeData) await page.click('#removeCard');
    await session.shot(`uninstall-${removeData ? 'data' : 'keep'}-en`);
    await page.click('#unGo');
    await waitScreen(page, 'done');
    assert.deepEqual(session.fromPage.filter((p) => p.data?.cmd === 'uninstall').map((p) => p.data.args), [{ removeData, closeApp: false }]);
    // The uninstaller the list of installed apps started waits for its copy and ends with its status.
    assert.equal(first.child.exitCode, null, 'the uninstaller waits for its copy');
    await page.click('#finish');
    assert.equal(await copyStatus.status(), 0);
    assert.equal(copyStatus.stdout().trim(), '0', 'the copy ended with status 0');
    assert.equal(await first.status(), 0, first.stderr());
    assert.equal(existsSync(m.prefix.hostPath(dir)), false, 'the install folder is gone');
    assert.equal(await m.prefix.regQuery(UNINSTALL_KEY, 'DisplayVersion'), null, 'the entry is gone');
    for (const folder of data) assert.equal(existsSync(m.prefix.hostPath(folder)), !removeData, folder);
    await leavesNothingBehind(m, session, [copy]);
  });
}

test('passive /P /UPDATE /R: the small window, the running application closed and started again with /ARGS', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'passive');
  const dir = await m.installSilently();
  const log = 'C:\\ks-app.jsonl';
  const app = m.startApp(dir, log);
  await waitUntil(() => m.lines(log).length === 1, 'the application to start');
  const run = m.start(['/P', '/UPDATE', '/R', '/ARGS', '--updated'], { ...ENGLISH, KS_SAMPLE_LOG: log });
  const { session, page } = await connect(t);
  await waitScreen(page, 'passive');
  const state = await shownAfterReady(session);
  assert.deepEqual(state.client, [440, 172]);
  assertCentred(state);
  assert.equal(await page.evaluate(() => `${innerWidth}x${innerHeight}`), '440x172');
  await page.waitForFunction(() => document.getElementById('mPct').textContent === '100%', null, { timeout: SLOW });
  await session.shot('passive-en');
  assert.equal(await run.status(), 0, run.stderr());
  assert.equal(await app.status(), 0, 'the old copy ended when asked to close');
  const [before, again] = await waitUntil(() => m.lines(log).length === 2 && m.lines(log), 'the application to start again');
  assert.deepEqual(before.args, ['--first']);
  assert.deepEqual(again.args, ['--updated']);
  await leavesNothingBehind(m, session);
});

// The application that started its update reads the run's status: a failure the page showed stays
// a failure however the window is then closed. An update whose files fail while staged never closes
// the application (it is closed only once every new file is in place beside the old).
test('a failed update: /P closed with its button and a reinstall closed with the close button both end with 1; the running application is left running', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'failed-update');
  const dir = await m.installSilently();
  const downloads = `${m.prefix.profile}\\Downloads`;
  const broken = `${downloads}\\korvena-setup-bozuk.exe`;  // its payload's digest is wrong
  copyFileSync(join(buildDir, 'korvena-setup-e2e-wrong-digest.exe'), m.prefix.hostPath(broken));
  const log = 'C:\\ks-app.jsonl';
  m.startApp(dir, log);
  await waitUntil(() => m.lines(log).length === 1, 'the application to start');

  const passive = m.prefix.start(broken, ['/P', '/UPDATE', '/R', '/ARGS', '--again'],
    { cwd: downloads, env: { ...ENGLISH, KS_SAMPLE_LOG: log } });
  const first = await connect(t);
  await waitScreen(first.page, 'passive');
  await first.page.waitForFunction(() => document.getElementById('mDetail').textContent !== '', null, { timeout: SLOW });
  await first.page.click('#mClose');
  assert.equal(await passive.status(), 1, passive.stderr());
  assert.equal(m.lines(log).length, 1, 'the application was neither closed nor started again');

  const window = m.prefix.start(broken, [], { cwd: downloads, env: ENGLISH });
  const second = await connect(t);
  await shownAfterReady(second.session);
  await waitScreen(second.page, 'welcome');
  await second.page.click('#alt');
  await waitScreen(second.page, 'running');
  await second.page.click('#closeGo');
  await waitScreen(second.page, 'error');
  await second.session.window('close');
  assert.equal(await window.status(), 1, window.stderr());
});

test('no runtime: the prompt in English, No, status 3, and no web view', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'no-runtime', { runtime: false });
  const connected = driver.sessions.length;
  const run = m.start();
  const box = m.prefix.start(answerBox, ['Korvena Dazed', '7' /* IDNO */]);
  assert.equal(await box.status(), 0, 'the prompt showed');
  assert.equal(box.stdout().replace(/\r/g, ''),
    'Setup needs Microsoft Edge WebView2, which was not found on this computer.\n\n'
    + "Open Microsoft's download page? After installing it, run this file again.\n");
  assert.equal(await run.status(), 3);
  assert.equal(driver.sessions.length, connected, 'no runtime was started');
});

test('the close button is refused while a job runs and accepted once it has ended', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'close-guard');
  const dir = await m.installSilently();
  const run = m.start();
  const { session, page } = await connect(t);
  await shownAfterReady(session);
  await waitScreen(page, 'welcome');
  assert.equal(await text(page, 'alt'), 'Reinstall');
  // The application's file held open: the reinstall waits for it, busy, for a few seconds.
  const locker = m.prefix.start(fileLocker, [`${dir}\\${PRODUCT_EXE}`, '6000']);
  await sleep(2000);
  await page.click('#alt');
  await waitScreen(page, 'progress');
  const refused = await session.window('close');
  await sleep(1000);
  const after = await session.window();
  assert.equal(refused.exists && after.exists && after.visible, true, 'the window stayed open');
  assert.equal(await screen(page), 'progress');
  await waitScreen(page, 'done');
  assert.equal(await locker.status(), 0);
  await session.window('close');
  assert.equal(await run.status(), 0, 'closed once the job had ended');
  await leavesNothingBehind(m, session);
});

test('at 144 DPI the window is 900 x 660 and centred, the page 600 x 440 at scale 1.5; no maximising; dragging and minimising', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'dpi-144', { dpi: 144 });
  const run = m.start();
  const { session, page } = await connect(t);
  const state = await shownAfterReady(session);
  assert.equal(state.dpi, 144);
  assert.deepEqual(state.client, [900, 660]);
  assert.deepEqual(size(state.rect), [900, 660]);
  assertCentred(state);
  assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight, devicePixelRatio]), [600, 440, 1.5]);
  await waitScreen(page, 'welcome');
  await session.shot('welcome-144dpi-en');

  const maximised = await session.window('maximize');
  assert.equal(maximised.zoomed, false);
  assert.deepEqual(maximised.rect, state.rect, 'neither the command nor a double click maximises');
  const moved = await session.window('move', { x: 10, y: 20 });
  assert.deepEqual(moved.rect.slice(0, 2), [10, 20]);
  assert.ok(moved.controller.positionNotices > state.controller.positionNotices, 'the view heard of the move');
  // Moved to a display at 96 DPI: the window takes the size Windows suggests and the view follows.
  const rescaled = await session.window('dpi_changed', { dpi: 96, rect: [100, 100, 700, 540] });
  assert.deepEqual(rescaled.rect, [100, 100, 700, 540]);
  assert.deepEqual(rescaled.controller.bounds, [0, 0, 600, 440]);
  // Dragging by the title bar: the press reaches the page, the host hands it to the system's move loop.
  const before = (await session.window()).rect;
  await session.window('press', { x: 30, y: 30 });
  const bar = await page.locator('.bar-left').boundingBox();
  await page.mouse.move(bar.x + 10, bar.y + bar.height / 2);
  await page.mouse.down();
  await waitUntil(() => session.fromPage.some((p) => p.data?.host === 'drag'), 'the page to ask for the drag');
  await sleep(500);
  await session.window('release', { dx: 40, dy: 25 });
  await page.mouse.up();
  const dragged = await waitUntil(async () => { const s = await session.window(); return s.rect[0] !== before[0] && s; }, 'the window to move');
  assert.deepEqual(dragged.rect.slice(0, 2), [before[0] + 40, before[1] + 25]);

  await page.click('#min');
  await waitUntil(async () => (await session.window()).iconic, 'the window to minimise');
  await session.window('close');
  assert.equal(await run.status(), 0);
  await leavesNothingBehind(m, session);
});

// A runtime that fails at one step: the host shows nothing, writes its diagnostic (in Turkish on
// a Turkish system) and ends with 101; failures it may retry are retried.
test('a runtime that fails at each step ends with 101 and the diagnostic; retried failures recover', { timeout: 600000 }, async (t) => {
  const m = await machine(t, 'faults');
  const E_FAIL = '0x80004005';
  const INVALID_STATE = '0x8007139F';
  const cases = [
    { faults: `create=${E_FAIL}*3`, text: 'WebView2 ortamı oluşturulamadı: ', attempts: 3 },
    { faults: `create=${INVALID_STATE}`, text: 'WebView2 ortamı oluşturulamadı: ', attempts: 1 },
    { faults: `environment=${E_FAIL}*3`, text: 'WebView2 ortamı oluşturulamadı: ', attempts: 3 },
    { faults: `environment=${INVALID_STATE}`, text: 'WebView2 ortamı oluşturulamadı: ', attempts: 1 },
    // A controller that never comes is asked for three times, each from a new environment.
    { faults: `controller_create=${E_FAIL}*3`, text: 'WebView2 görünümü oluşturulamadı: ', attempts: 3 },
    { faults: `controller=${E_FAIL}*3`, text: 'WebView2 görünümü oluşturulamadı: ', attempts: 3 },
    { faults: `controller=${INVALID_STATE}`, text: 'WebView2 görünümü oluşturulamadı: ', attempts: 1 },
    { faults: `web_view=${E_FAIL}`, text: 'WebView2 görünümü oluşturulamadı: ' },
    { faults: `filter=${E_FAIL}`, text: 'WebView2 sayfası bağlanamadı: ' },
    { faults: `add_navigation_starting=${E_FAIL}`, text: 'WebView2 sayfası bağlanamadı: ' },
    { faults: `add_frame_navigation_starting=${E_FAIL}`, text: 'WebView2 sayfası bağlanamadı: ' },
    { faults: `add_new_window_requested=${E_FAIL}`, text: 'WebView2 sayfası bağlanamadı: ' },
    { faults: `add_web_resource_requested=${E_FAIL}`, text: 'WebView2 sayfası bağlanamadı: ' },
    { faults: `add_web_message_received=${E_FAIL}`, text: 'WebView2 sayfası bağlanamadı: ' },
    { faults: `add_script=${E_FAIL}`, text: 'WebView2 köprü betiği eklenemedi: ' },
    { faults: `script_added=${E_FAIL}`, text: 'WebView2 köprü betiği eklenemedi: ' },
    { faults: `navigate=${E_FAIL}`, text: 'WebView2 sayfası açılamadı: ' },
    { faults: null, port: '', text: 'WebView2 ortamı oluşturulamadı: ' },
  ];
  for (const c of cases) {
    const env = { ...TURKISH, KS_STANDIN_FAULTS: c.faults ?? '' };
    if (c.port !== undefined) env.KS_STANDIN_PORT = c.port;
    const run = m.start([], env);
    assert.equal(await run.status(), 101, `${c.faults}: ${run.stderr()}`);
    const err = run.stderr();
    assert.ok(err.startsWith(`kurulum penceresi açılamadı: ${c.text}`) && err.endsWith('\n'), `${c.faults}: ${err}`);
    if (c.faults?.includes('=0x80004005')) assert.match(err, /0x80004005/);
    if (c.attempts) {
      const session = driver.sessions.findLast((s) => s.log.some((l) => l.type === 'fault' && c.faults.startsWith(l.point)));
      session.taken = true;
      assert.equal(session.log.filter((l) => l.type === 'fault').length, c.attempts, `${c.faults}: attempts`);
    }
  }
  for (const s of driver.sessions) s.taken = true;

  // Two failed starts, then a working one: the window opens as usual.
  const run = m.start([], { ...ENGLISH, KS_STANDIN_FAULTS: `environment=${E_FAIL}*2` });
  const { session, page } = await connect(t);
  await shownAfterReady(session);
  await waitScreen(page, 'welcome');
  assert.equal(session.log.filter((l) => l.type === 'fault').length, 2);
  await session.window('close');
  assert.equal(await run.status(), 0);

  // What the loader finds at the registered place: no library, a file that is not a runtime, no
  // place; said in the user's language.
  const runtimePlace = `C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\${RUNTIME_VERSION}\\EBWebView\\x64\\EmbeddedBrowserWebView.dll`;
  const library = m.prefix.hostPath(runtimePlace);
  const broken = [
    { prepare: () => rmSync(library), env: ENGLISH, text: `the setup window could not be opened: ${runtimePlace} could not be loaded (` },
    { prepare: () => copyFileSync(sampleApp, library), env: TURKISH, text: `kurulum penceresi açılamadı: ${runtimePlace} bir WebView2 çalışma ortamı değil (` },
    {
      // Without its registration the runtime is still found where it is installed.
      prepare: () => m.prefix.importRegistry(`REGEDIT4\n\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\ClientState\\${CLIENT}]\n`),
      env: ENGLISH,
      text: `the setup window could not be opened: ${runtimePlace} is not a WebView2 runtime (`,
    },
    {
      prepare: () => rmSync(m.prefix.hostPath(runtimePlace.replace(/\\EBWebView\\x64\\EmbeddedBrowserWebView\.dll$/, '')), { recursive: true }),
      env: TURKISH,
      text: 'kurulum penceresi açılamadı: Microsoft Edge WebView2 çalışma ortamının klasörü kayıtlı değil',
    },
  ];
  for (const c of broken) {
    await c.prepare();
    const failed = m.start([], c.env);
    assert.equal(await failed.status(), 101, failed.stderr());
    assert.ok(failed.stderr().startsWith(c.text), failed.stderr());
  }
});

// Microsoft asks the host to retry a failed controller creation from a new environment.
test('a view that fails once is created again from a new environment; the window opens as usual', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'controller-retry');
  const run = m.start([], { ...ENGLISH, KS_STANDIN_FAULTS: 'controller=0x80004005' });
  const { session, page } = await connect(t);
  await shownAfterReady(session);
  await waitScreen(page, 'welcome');
  assert.equal(session.log.filter((l) => l.type === 'fault' && l.point === 'controller').length, 1);
  assert.equal(session.log.filter((l) => l.type === 'environment').length, 2, 'a new environment for the second try');
  await session.window('close');
  assert.equal(await run.status(), 0, run.stderr());
  await leavesNothingBehind(m, session);
});

// Before `ready` nobody sees the window: whatever keeps the page from becoming ready ends the run,
// which would otherwise stay hidden for ever, holding the single-instance lock.
test('before ready: a page that never loads, a renderer that ends, a lost answer and a page never ready end the run with 101', { timeout: 600000 }, async (t) => {
  const cases = [
    { faults: 'load=12', env: TURKISH, text: 'kurulum penceresi açılamadı: WebView2 sayfası yüklenemedi (hata durumu 12)' },
    { faults: 'render_crash=1', env: TURKISH, text: 'kurulum penceresi açılamadı: WebView2 sayfasının süreci sona erdi' },
    { faults: 'post=0x8007139F', env: ENGLISH, text: 'the setup window could not be opened: Could not send a message to the WebView2 page: ' },
    { faults: 'unresponsive=1', env: ENGLISH, text: 'the setup window could not be opened: The WebView2 page was not ready within 60 seconds' },
  ];
  let m;
  for (const c of cases) {
    m = await machine(t, `before-ready-${c.faults.replace(/[^a-z]/g, '')}`);
    const run = m.start([], { ...c.env, KS_STANDIN_FAULTS: c.faults });
    const status = await run.status(150000).catch((err) => err.message);
    for (const s of driver.sessions) s.taken = true;
    assert.equal(status, 101, `${c.faults}: ${run.stderr()}`);
    assert.ok(run.stderr().startsWith(c.text), `${c.faults}: ${run.stderr()}`);
  }
  // The lock went with the process: the next double-click opens the window.
  const again = m.start();
  const { session } = await connect(t);
  await shownAfterReady(session);
  await session.window('close');
  assert.equal(await again.status(), 0);
});

test('after ready: a GPU process failure changes nothing; a renderer or a browser that ends is told in the user\'s language and the run ends', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'after-ready');
  const told = [
    { env: ENGLISH, kind: 1, caption: 'Korvena Dazed',
      text: 'The setup window stopped unexpectedly.\n\nAny work in progress is finished first; setup then closes. If needed, run this file again.\n' },
    { env: TURKISH, kind: 0, caption: 'Korvena Reza',
      text: 'Kurulum ekranı beklenmedik biçimde kapandı.\n\nSüren bir işlem varsa önce tamamlanır; kurulum ardından kapanır. Gerekirse bu dosyayı yeniden çalıştırın.\n' },
  ];
  for (const c of told) {
    const run = m.start([], c.env);
    const { session, page } = await connect(t);
    await shownAfterReady(session);
    await waitScreen(page, 'welcome');
    if (c.kind === 1) {
      // The GPU process of a newer runtime: the page goes on.
      await session.window('crash', { kind: 6 });
      await sleep(1500);
      assert.equal((await session.window()).visible, true);
      await page.click('#opts');
      await waitScreen(page, 'options');
    }
    await session.window('crash', { kind: c.kind });
    const box = m.prefix.start(answerBox, [c.caption, '1' /* IDOK */]);
    assert.equal(await box.status(), 0, `the box showed (${c.caption})`);
    assert.equal(box.stdout().replace(/\r/g, ''), c.text);
    assert.equal(await run.status(), 101, run.stderr());
    assert.equal(run.stderr(), '', 'the user was told; nothing more to say');
    await leavesNothingBehind(m, session);
  }
});

test('the page ends while a job runs: the job finishes first, and the run ends with its status', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'lost-during-job');
  const dir = await m.installSilently();
  const run = m.start();
  const { session, page } = await connect(t);
  await shownAfterReady(session);
  await waitScreen(page, 'welcome');
  const locker = m.prefix.start(fileLocker, [`${dir}\\${PRODUCT_EXE}`, '8000']);
  await sleep(2000);
  await page.click('#alt');
  await waitScreen(page, 'progress');
  await session.window('crash', { kind: 1 });
  const box = m.prefix.start(answerBox, ['Korvena Dazed', '1']);
  assert.equal(await box.status(), 0, 'the box showed');
  assert.equal(await locker.status(), 0);
  assert.equal(await run.status(), 0, `the reinstall finished: ${run.stderr()}`);
  assert.equal(await m.prefix.regQuery(UNINSTALL_KEY, 'DisplayVersion'), '1.0.0');
  await leavesNothingBehind(m, session);
});

// Microsoft documents nested message loops inside a web-view handler as unsupported: the site
// opens from the window's queue, and the shell shows no box of its own.
test('the site link is opened from the window\'s queue: a missing browser shows no box of the shell, a present one gets the address', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'open-site');
  const log = 'C:\\ks-app.jsonl';
  const sample = `${m.prefix.profile}\\ks-browser\\${PRODUCT_EXE}`;
  mkdirSync(m.prefix.hostPath(`${m.prefix.profile}\\ks-browser`), { recursive: true });
  copyFileSync(sampleApp, m.prefix.hostPath(sample));
  // The machine's classes: the key Wine's shell is sure to read for a protocol, where the
  // user's own may be passed over for Wine's default browser, which shows nothing either way.
  const association = (command) => m.prefix.importRegistry(
    `REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Classes\\https\\shell\\open\\command]\n@="${command.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"\n\n`);
  await association('C:\\nowhere\\browser.exe "%1"');
  const run = m.start([], { ...ENGLISH, KS_SAMPLE_LOG: log });
  const { session, page } = await connect(t);
  await shownAfterReady(session);
  await waitScreen(page, 'welcome');
  await page.click('#site');
  const box = await session.answerDialog('', 'cancel');
  assert.equal(box.found, false, `no box of the shell (${box.title})`);
  assertViewOrder(session);

  await association(`"${sample}" "%1"`);
  await page.click('#site');
  const [opened] = await waitUntil(() => m.lines(log).length && m.lines(log), 'the browser to be started');
  assert.match(opened.args[0], /^https:\/\//);
  assert.equal(await screen(page), 'welcome');
  await session.window('close');
  assert.equal(await run.status(), 0);
});

// A message the host posts can be lost without a word (the runtime drops it during a navigation):
// the page gives up waiting and shows its error screen, and the window still appears.
test('a lost answer: the page gives up after its limit and shows its error; the window appears', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'lost-answer');
  const run = m.start([], { ...ENGLISH, KS_STANDIN_FAULTS: 'drop_post=0' });
  const { session, page } = await connect(t);
  await waitUntil(() => session.log.some((l) => l.type === 'post_dropped'), 'the answer to be lost', 60000);
  await page.waitForSelector('p.start-fail', { timeout: 60000 });
  assert.match(await page.textContent('p.start-fail'), /setup_state/);
  await waitUntil(async () => (await session.window()).visible, 'the window to show');
  await session.window('close');
  assert.equal(await run.status(), 0);
});

// The web view stays on the page: what the page or anyone else starts outside the page's origin
// is offered to the host first and refused there.
test('a foreign navigation, a new window and a foreign message are refused', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'foreign');
  const run = m.start();
  const { session, page } = await connect(t);
  await shownAfterReady(session);
  await waitScreen(page, 'welcome');

  await page.evaluate(() => { location.href = 'https://elsewhere.example/drop.html'; });
  await waitUntil(() => session.navigations.some((n) => n.by === 'page'), 'the host to be asked');
  assert.deepEqual(session.navigations.filter((n) => n.by === 'page').map((n) => [n.uri, n.cancelled]),
    [['https://elsewhere.example/drop.html', true]]);
  await sleep(500);
  assert.equal(page.url(), `${ORIGIN}/index.html`);
  assert.equal(await screen(page), 'welcome', 'the page is still there');

  await page.evaluate(() => window.open('https://elsewhere.example/popup.html'));
  const decision = await session.waitFor((l) => l.type === 'new_window', 'the new-window decision');
  assert.equal(decision.handled, true);
  await waitUntil(() => session.popups.every((p) => p.isClosed()), 'the popup to close');

  // A quit from another origin is not a command; from the page's origin it is.
  session.postFrom('https://elsewhere.example/drop.html', { id: 9001, cmd: 'quit', args: {} });
  await sleep(2000);
  assert.equal(session.toPage.some((d) => d?.id === 9001), false, 'no answer to a foreign message');
  assert.equal((await session.window()).exists, true);
  session.postFrom(`${ORIGIN}/index.html`, { id: 9002, cmd: 'quit', args: {} });
  assert.equal(await run.status(), 0);
});

test('the page\'s policy comes from the host: an inline script is refused', { timeout: 300000 }, async (t) => {
  const m = await machine(t, 'policy');
  const run = m.start();
  const { session, page } = await connect(t);
  await shownAfterReady(session);
  await waitScreen(page, 'welcome');
  const ran = await page.evaluate(() => {
    const s = document.createElement('script');
    s.textContent = 'window.__inlineRan = true';
    document.head.append(s);
    return window.__inlineRan === true;
  });
  assert.equal(ran, false);
  const violations = await page.evaluate(() => window.__problems.splice(0));
  assert.equal(violations.length, 1);
  assert.match(violations[0], /CSP violation: script-src/);
  const reported = session.problems.splice(0);
  assert.equal(reported.length, 1);
  assert.match(reported[0], /violates the following Content Security Policy directive 'script-src 'self''/);

  // Any other address of the page's origin is answered, never left to the network.
  // An empty 404 ends in the browser's own error page.
  await assert.rejects(page.goto(`${ORIGIN}/nothing.png?x=1#y`), /ERR_HTTP_RESPONSE_CODE_FAILURE/);
  const missing = session.log.find((l) => l.type === 'response' && l.uri === `${ORIGIN}/nothing.png?x=1`);
  assert.equal(missing?.response?.status, 404);
  await page.waitForURL(/^chrome-error:/, { timeout: 5000 }).catch(() => {});
  await page.waitForLoadState();
  const home = await page.goto(`${ORIGIN}/`);
  assert.equal(home.status(), 200);
  await waitScreen(page, 'welcome');
  const notFound = (p) => /status of 404/.test(p);
  assert.equal(session.problems.filter(notFound).length, 1, 'the browser saw the 404');
  session.problems.splice(0, Infinity, ...session.problems.filter((p) => !notFound(p)));
  assert.deepEqual(session.navigations.filter((n) => n.by === 'page').map((n) => [n.uri, n.cancelled]),
    [[`${ORIGIN}/nothing.png?x=1`, false], [`${ORIGIN}/`, false]]);
  await page.click('#close');
  assert.equal(await run.status(), 0);
  await leavesNothingBehind(m, session);
});
