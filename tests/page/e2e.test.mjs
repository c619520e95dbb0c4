// The page with the real bridge script and the real back-end: the stdio harness under Wine on
// the other end of the message channel. Installs, updates and uninstalls the sample application
// for real in the prefix build/win/wineprefix-page, and checks the machine afterwards from Node.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer, startBrowser, openPage, bridgeScript, screen, text, visible, waitScreen, shot } from './harness.mjs';
import {
  buildDir, demoHarnessExe, harnessExe, startWine, stopWine, startHarness, ask, setupState,
  hostPath, windowsPath, wineEnv, messageChannelStandIn, channel,
} from './wine-backend.mjs';

const env = {};
let route;
const scratch = mkdtempSync(join(tmpdir(), 'ks-page-e2e-'));
const leftovers = [];
const SLOW = 60000; // Wine's first start of a program in a prefix can take a while
// C.UTF-8: English, and non-ASCII environment values reach Windows intact (a locale that is
// not generated here would make Wine read them as 7-bit text).
const ENGLISH = { LC_ALL: 'C.UTF-8' };
const PRODUCT_EXE = 'korvena-zari.exe';
const IDENTIFIER = 'com.davozaroruz.zari';

before(async () => {
  for (const exe of [harnessExe, demoHarnessExe]) {
    assert.ok(existsSync(exe), `${exe} is built (scripts/test-page builds it)`);
  }
  await startWine();
  env.server = await startServer();
  env.browser = await startBrowser();
  route = await channel(env.browser.context);
}, { timeout: 300000 });

after(async () => {
  await env.browser?.close();
  await env.server?.close();
  await stopWine();
  rmSync(scratch, { recursive: true, force: true });
});

// Each test leaves the prefix as it found it: nothing installed, no application running.
// A page problem found while closing is reported only after the prefix is clean again.
afterEach(async () => {
  const problems = [];
  for (const end of leftovers.splice(0).reverse()) await end().catch((err) => problems.push(err));
  const state = await setupState({ env: ENGLISH });
  if (state.installed) {
    const { answer } = await ask('uninstall', { removeData: true, closeApp: true }, { env: ENGLISH });
    assert.deepEqual(answer.ok, null, `cleanup uninstall: ${JSON.stringify(answer)}`);
  }
  if (problems.length) throw problems[0];
});

/** The page and a harness process wired together; both end with the test. */
async function session({ exe = harnessExe, args = [], env: extra = {} } = {}) {
  const harness = startHarness({ exe, args, env: { ...ENGLISH, ...extra } });
  const link = route.attach(harness);
  const opened = await openPage(env, { init: [[messageChannelStandIn, null], bridgeScript] });
  link.connect(opened.page);
  let closed = false;
  const close = async () => {
    if (closed) return;
    closed = true;
    await harness.stop();
    await opened.clean();
  };
  leftovers.push(close);
  const { page } = opened;
  return {
    harness,
    page,
    close,
    // Every `progress` event the page received, in order.
    progress: () => page.evaluate(() => window.__hostMessages.filter((m) => m.event === 'progress').map((m) => m.payload)),
    // Waits for a screen; a timeout says what the back-end wrote meanwhile.
    async screen(name, timeout = SLOW) {
      await waitScreen(page, name, timeout).catch((err) => {
        const lines = harness.messages.map((m) => JSON.stringify(m).slice(0, 160)).join('\n  ');
        throw new Error(`no ${name} screen: ${err.message}\nback-end wrote:\n  ${lines}\nstderr: ${harness.stderr}`);
      });
    },
    // The arguments of each call of `cmd` the page sent.
    sent: (cmd) => link.posted.filter((m) => m.cmd === cmd).map((m) => m.args),
    // The page asked to be shown and the back-end showed it.
    async shown() {
      await harness.waitFor((m) => m.event === '__window', '__window event', SLOW);
      assert.deepEqual(harness.events('__window'), ['ready']);
      assert.ok(link.posted.some((m) => m.cmd === 'ready'), 'the page sent ready');
    },
    // The back-end ended the program with `status`, as the window host would.
    async ends(status = 0) {
      await harness.waitFor((m) => m.event === '__exit', '__exit event', SLOW);
      assert.deepEqual(harness.events('__exit'), [status]);
      assert.equal(await harness.exitStatus(), status);
    },
  };
}

async function waitUntil(check, what, timeout = SLOW) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

// The X windows on Wine's display (Xvfb under the test command), with their titles.
const topWindows = () => new Promise((resolve) => {
  execFile('xwininfo', ['-root', '-tree'], (err, stdout) => resolve(err ? '' : stdout));
});

const sha256 = (file) => createHash('sha256').update(readFileSync(file)).digest('hex');
const logLines = (file) => (existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : []);

/** Installs the sample application from Node, as a setup run would, and gives the folder. */
async function installFromNode() {
  const state = await setupState({ env: ENGLISH });
  assert.equal(state.installed, null, 'the prefix starts clean');
  const { answer } = await ask('install', { dir: state.dir, desktop: false, closeApp: true }, { env: ENGLISH });
  assert.deepEqual(answer, { id: answer.id, ok: null });
  return state.dir;
}

/** Starts the installed application; it logs its start to `log`. */
async function startApp(dir, log) {
  const app = spawn('wine', [`${dir}\\${PRODUCT_EXE}`, '--first'], { env: wineEnv({ KS_SAMPLE_LOG: windowsPath(log) }), stdio: 'ignore' });
  const exited = new Promise((resolve) => app.on('exit', (code) => resolve(code)));
  leftovers.push(async () => { if (app.exitCode === null && app.signalCode === null) app.kill('SIGKILL'); });
  await waitUntil(() => logLines(log).length === 1, 'the application to start');
  await waitUntil(async () => (await topWindows()).includes('"Korvena Reza"'), 'the application window');
  return { exited, pid: logLines(log)[0].pid };
}

const assertSteps = (events, allowed) => {
  assert.ok(events.length >= 3, `progress events arrived: ${JSON.stringify(events)}`);
  for (const e of events) {
    assert.ok(allowed.includes(e.step), `known step ${e.step}`);
    assert.ok(e.value >= 0 && e.value <= 1, `value ${e.value} within 0..1`);
  }
  assert.deepEqual(events.at(-1), { step: 'done', value: 1 });
};

test('a real install from the welcome screen; ready shows the window and finish ends the program', { timeout: 240000 }, async () => {
  const s = await session();
  const { page } = s;
  await s.shown();
  await s.screen('welcome');
  assert.equal(await visible(page, 'facts'), true, 'fresh: the facts list');
  assert.equal(await visible(page, 'alt'), false);
  assert.equal(await text(page, 'go'), 'Install');
  assert.match(await text(page, 'meta'), /1\.0\.0/);
  assert.doesNotMatch(await text(page, 'meta'), /demo/, 'a setup with a payload is no demo');

  await page.click('#go');
  await s.screen('progress');
  await s.screen('done');
  assert.equal(await text(page, 'dTitle'), 'Korvena Dazed is ready');
  assert.equal(await text(page, 'pPct'), '100%');
  await shot(page, 'e2e-install-done-en');

  const [install] = s.sent('install');
  const state = (await s.harness.waitFor((m) => m.ok?.product, 'the setup record')).ok;
  assert.deepEqual(install, { dir: state.dir, desktop: true, closeApp: false });
  const events = await s.progress();
  assert.deepEqual(events, s.harness.events('progress'), 'the page got every event, in order');
  assert.equal(events[0].step, 'prepare');
  assertSteps(events, ['prepare', 'files', 'shortcuts', 'registry', 'done']);

  await page.click('#finish');
  await s.ends(0);
  await s.close();

  // What the machine has now, through a fresh back-end and the prefix's files.
  const now = await setupState({ env: ENGLISH });
  assert.deepEqual(now.installed, { dir: state.dir, version: '1.0.0' });
  assert.equal(now.relation, 'same');
  const folder = hostPath(state.dir);
  assert.equal(sha256(join(folder, PRODUCT_EXE)), sha256(join(buildDir, 'fixtures', PRODUCT_EXE)), 'the unpacked application is the sample');
  assert.equal(sha256(join(folder, 'uninstall.exe')), sha256(harnessExe), 'the running setup became the uninstaller');
  assert.equal(existsSync(join(folder, `${PRODUCT_EXE}.yeni`)), false, 'no half-written file is left');
});

test('options: another folder through the dialog, no desktop shortcut; the install lands there', { timeout: 240000 }, async () => {
  const defaultDir = (await setupState({ env: ENGLISH })).dir;
  const parent = defaultDir.replace(/\\AppData\\Local\\[^\\]+$/, '\\Uygulamalar Ş');
  mkdirSync(hostPath(parent), { recursive: true });
  leftovers.push(async () => rmSync(hostPath(parent), { recursive: true, force: true }));
  const s = await session({ env: { KS_HARNESS_PICK: parent } });
  const { page } = s;
  await s.shown();
  await s.screen('welcome');
  await page.click('#opts');
  await s.screen('options');
  await page.click('#change');
  // a parent folder gets the product's own folder inside it
  const chosen = `${parent}\\Korvena Reza`;
  await page.waitForFunction((d) => document.getElementById('dirPath').textContent === d, chosen, { timeout: SLOW });
  // the proposed folder does not exist yet, so the dialog opens in its nearest existing ancestor
  assert.deepEqual(s.harness.events('__dialog').map((d) => d.start), [defaultDir.replace(/\\[^\\]+$/, '')]);
  assert.equal(await visible(page, 'dirErr'), false);
  await page.click('label.toggle');
  assert.equal(await page.isChecked('#desktop'), false);
  await page.click('#go2');
  await s.screen('done');
  assert.deepEqual(s.sent('install'), [{ dir: chosen, desktop: false, closeApp: false }]);
  assert.equal(await text(page, 'dSub'), 'Open it from the Start menu.');
  await page.click('#finish');
  await s.ends(0);

  const now = await setupState({ env: ENGLISH });
  assert.deepEqual(now.installed, { dir: chosen, version: '1.0.0' });
  assert.ok(existsSync(join(hostPath(chosen), PRODUCT_EXE)));
  assert.equal(existsSync(hostPath(defaultDir)), false, 'nothing went to the default folder');
});

test('the same version: reinstall, then open starts the installed copy with the /ARGS arguments', { timeout: 240000 }, async () => {
  const dir = await installFromNode();
  const log = join(scratch, 'reinstall-open.jsonl');
  const s = await session({ args: ['/ARGS', '--from-setup', 'two words'], env: { KS_SAMPLE_LOG: windowsPath(log) } });
  const { page } = s;
  await s.shown();
  await s.screen('welcome');
  assert.equal(await text(page, 'wSub'), 'This version is already installed on this PC.');
  assert.equal(await text(page, 'go'), 'Open');
  assert.equal(await text(page, 'alt'), 'Reinstall');
  assert.equal(await visible(page, 'opts'), false);

  const before = Date.now();
  await page.click('#alt');
  await s.screen('progress');
  await s.screen('done');
  assert.ok(Date.now() - before >= 1850, 'the progress screen stays up for its minimum time');
  // installed without a desktop shortcut, so the switch starts off and stays so
  assert.deepEqual(s.sent('install'), [{ dir, desktop: false, closeApp: false }]);
  assertSteps(await s.progress(), ['prepare', 'files', 'shortcuts', 'registry', 'done']);
  assert.equal(await text(page, 'dTitle'), 'Korvena Dazed is ready');

  await page.click('#open');
  await s.ends(0);
  const [started] = await waitUntil(() => logLines(log).length && logLines(log), 'the application to start');
  assert.deepEqual(started.args, ['--from-setup', 'two words']);
  // The application keeps running; the cleanup's uninstall closes it.
});

test('a passive update closes the running application, installs and starts it again with /ARGS', { timeout: 240000 }, async () => {
  const dir = await installFromNode();
  const log = join(scratch, 'passive.jsonl');
  const app = await startApp(dir, log);
  const s = await session({ args: ['/UPDATE', '/P', '/R', '/ARGS', '--updated'], env: { KS_SAMPLE_LOG: windowsPath(log) } });
  const { page } = s;
  await s.screen('passive');
  assert.equal(await text(page, 'mTitle'), 'Updating Korvena Dazed');
  await s.ends(0);
  await s.shown();
  // the install was asked for with the setup record's folder and close-app set
  assert.deepEqual(s.sent('install'), [{ dir, desktop: false, closeApp: true }]);
  assert.deepEqual(s.sent('launch'), [{}]);
  assert.equal(s.sent('quit').length, 0);
  const events = await s.progress();
  // The running copy is closed without asking, once every new file is staged and before any is swapped in.
  const closing = events.findIndex((e) => e.step === 'closing');
  assert.deepEqual(events[closing], { step: 'closing', value: 0.87 }, 'the running copy was closed without asking');
  assert.ok(events.slice(0, closing).some((e) => e.step === 'files'), 'the files were staged before the closing');
  assertSteps(events, ['closing', 'prepare', 'files', 'shortcuts', 'registry', 'done']);
  await page.waitForFunction(() => document.getElementById('mPct').textContent === '100%');
  await shot(page, 'e2e-passive-en');

  assert.equal(await app.exited, 0, 'the old copy ended when asked to close');
  const [first, again] = await waitUntil(() => logLines(log).length === 2 && logLines(log), 'the application to start again');
  assert.deepEqual(first.args, ['--first']);
  assert.deepEqual(again.args, ['--updated']);
  assert.notEqual(again.pid, first.pid);
});

test('uninstall from the relaunched copy: running application, close and continue, data removed', { timeout: 240000 }, async () => {
  const dir = await installFromNode();
  const roaming = hostPath(dir.replace(/\\Local\\[^\\]+$/, `\\Roaming\\${IDENTIFIER}`));
  const local = hostPath(dir.replace(/\\[^\\]+$/, `\\${IDENTIFIER}`));
  for (const data of [roaming, local]) {
    mkdirSync(join(data, 'yedek'), { recursive: true });
    writeFileSync(join(data, 'yedek', 'stok.db'), 'x');
  }
  const app = await startApp(dir, join(scratch, 'uninstall.jsonl'));

  const s = await session({ args: ['/UNINSTALL', '/RELAUNCHED', `/INSTDIR=${dir}`] });
  const { page } = s;
  await s.shown();
  await s.screen('uninstall');
  assert.equal(await text(page, 'uTitle'), 'Uninstall Korvena Dazed?');
  assert.doesNotMatch(await text(page, 'meta'), /MB/, 'no size in uninstall mode');
  await page.click('#removeCard');
  assert.equal(await text(page, 'unGo'), 'Uninstall and delete data');
  await page.click('#unGo');
  await s.screen('running');
  assert.equal(await text(page, 'pTitle'), 'Uninstalling…');
  await shot(page, 'e2e-uninstall-running-en');
  await page.click('#closeGo');
  await s.screen('progress');
  await s.screen('done');
  assert.deepEqual(s.sent('uninstall'), [{ removeData: true, closeApp: false }, { removeData: true, closeApp: true }]);
  const events = await s.progress();
  assert.deepEqual(events[0], { step: 'closing', value: 0.01 });
  assert.ok(events.some((e) => e.step === 'data'), 'the data step was reported');
  assertSteps(events, ['closing', 'shortcuts', 'files', 'registry', 'data', 'done']);
  assert.equal(await text(page, 'dTitle'), 'Korvena Dazed is uninstalled');
  assert.equal(await text(page, 'dSub'), 'The app and its data were removed. Thanks for using it.');
  assert.equal(await visible(page, 'open'), false);
  assert.equal(await app.exited, 0, 'the running copy was closed');

  await page.click('#finish');
  await s.ends(0);
  await s.close();

  const now = await setupState({ env: ENGLISH });
  assert.equal(now.installed, null);
  assert.equal(now.relation, 'fresh');
  assert.equal(existsSync(hostPath(dir)), false, 'the install folder is gone');
  assert.equal(existsSync(roaming), false, 'the roaming data is gone');
  assert.equal(existsSync(local), false, 'the local data is gone');
});

test('demo "error" in Turkish: the simulated progress, the demo error, retry, close', { timeout: 240000 }, async () => {
  const s = await session({ exe: demoHarnessExe, env: { KS_DEMO: 'error', LC_ALL: 'tr_TR.UTF-8' } });
  const { page } = s;
  await s.shown();
  await s.screen('welcome');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'tr');
  assert.equal(await text(page, 'meta'), 'Sürüm 1.0.0 · 7,2 MB · gösterim', 'the demo word and the Turkish size format');
  await page.click('#go');
  await s.screen('progress');
  await s.screen('error');
  const message = 'Demo: C:\\Users\\Kullanıcı\\AppData\\Local\\Korvena Reza\\korvena-zari.exe yazılamadı (Erişim engellendi).';
  assert.equal(await text(page, 'eDetail'), message);
  const events = await s.progress();
  assert.equal(events.length, 41);
  assert.deepEqual(events.at(-1), { step: 'shortcuts', value: 1 });
  await shot(page, 'e2e-demo-error-tr');

  await page.click('#retry');
  await s.screen('progress');
  await s.screen('error');
  assert.deepEqual(s.sent('install').map((a) => a.closeApp), [false, false]);
  assert.equal((await s.progress()).length, 82);

  await page.click('#eClose');
  await s.ends(1);  // closed after a failed job: the run failed
});

// The back-end's failure comes in every language: the English page shows it in English, and
// in Turkish, as it always was, once the page switches.
test('a real failure on the English page is English, and Turkish after the switch', { timeout: 240000 }, async () => {
  const blocker = 'C:\\ks-page-blocker';
  writeFileSync(hostPath(blocker), 'a file where the install folder would go');
  leftovers.push(async () => rmSync(hostPath(blocker), { force: true }));
  const dir = `${blocker}\\Korvena Reza`;
  const s = await session({ args: [`/D=${dir}`] });
  const { page } = s;
  await s.shown();
  await s.screen('welcome');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
  await page.click('#go');
  await s.screen('error');
  const english = await text(page, 'eDetail');
  assert.ok(english.startsWith(`Could not create ${dir} (`) && english.endsWith(')).'), english);
  assert.match(english, /\(os error \d+\)\)\.$/);
  await shot(page, 'e2e-failure-en');
  await page.click('#lang');
  await page.waitForFunction(() => document.documentElement.lang === 'tr');
  const turkish = await text(page, 'eDetail');
  assert.ok(turkish.startsWith(`${dir} oluşturulamadı (`) && turkish.endsWith(')).'), turkish);
  const answer = s.harness.messages.find((m) => m.err);
  assert.equal(answer.err.code, 'FAILED');
  assert.equal(answer.err.message, turkish, 'the message the page has always read stays Turkish');
  await page.click('#eClose');
  await s.ends(1);  // closed after a failed job: the run failed
});

test('demo "running": the running screen, close and continue, done, open ends the program', { timeout: 240000 }, async () => {
  const s = await session({ exe: demoHarnessExe, env: { KS_DEMO: 'running' } });
  const { page } = s;
  await s.shown();
  await s.screen('welcome');
  await page.click('#go');
  await s.screen('running');
  assert.equal(await page.textContent('section.on [data-t="runTitle"]'), 'Korvena Dazed is open');
  assert.deepEqual(await s.progress(), [], 'the refusal comes before any progress');
  await page.click('#closeGo');
  await s.screen('progress');
  await s.screen('done');
  assert.deepEqual(s.sent('install').map((a) => a.closeApp), [false, true]);
  assert.equal((await s.progress()).length, 41);
  assert.equal(await screen(page), 'done');
  await page.click('#open');
  await s.ends(0);
});
