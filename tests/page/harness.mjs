// Shared fixtures for the page tests: a loopback server for ui/ with the page's real content
// security policy, Debian's Chromium through playwright-core, and a page wrapper that turns any
// policy violation, page error or failed request into a test failure.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, mkdirSync, writeFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const repo = join(here, '..', '..');
export const uiDir = join(repo, 'ui');
export const csp = readFileSync(join(repo, 'src', 'main', 'window', 'page_csp.txt'), 'utf8');
export const bridgeScript = readFileSync(join(repo, 'src', 'main', 'window', 'bridge.js'), 'utf8');
export const screenshotDir = join(repo, 'build', 'page-screenshots');
// The words of every language, served under /texts/ as the window host serves them.
export const textsDir = join(repo, 'texts');
// The languages of the setup, in their order: the one list in core/language.h.
export const LANGUAGES = [...readFileSync(join(repo, 'src', 'core', 'language.h'), 'utf8')
  .match(/kLanguageCodes\{([^}]*)\}/)[1].matchAll(/"([^"]+)"/g)].map((m) => m[1]);
// Our own product's texts, as the sample's payload carries them.
export const ownTexts = JSON.parse(readFileSync(join(repo, 'product', 'korvena-texts.json'), 'utf8'));

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.json': 'application/json; charset=utf-8',
};

export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

/** Serves `root` on 127.0.0.1 with the page's CSP; `extra` maps paths to {type, body}. */
export async function startServer({ root = uiDir, extra = {} } = {}) {
  const requests = [];
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    requests.push(path);
    const headers = { 'Content-Security-Policy': csp, 'Cache-Control': 'no-store' };
    if (extra[path]) {
      res.writeHead(200, { ...headers, 'Content-Type': extra[path].type });
      res.end(extra[path].body);
      return;
    }
    const words = path.startsWith('/texts/');
    const base = words ? textsDir : root;
    const file = normalize(join(base, path === '/' ? 'index.html' : words ? path.slice(7) : path));
    if (!file.startsWith(base + sep) || !TYPES[extname(file)]) {
      res.writeHead(404, headers).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { ...headers, 'Content-Type': TYPES[extname(file)] });
      res.end(body);
    } catch {
      res.writeHead(404, headers).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  return { url, requests, close: () => new Promise((resolve) => server.close(resolve)) };
}

/** One Chromium with a fresh profile for a test file. */
export async function startBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'ks-page-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 600, height: 440 },
    offline: false,
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

const problemCollector = () => {
  window.__problems = [];
  document.addEventListener('securitypolicyviolation', (e) => {
    window.__problems.push(`CSP violation: ${e.violatedDirective} ${e.blockedURI}`);
  });
};

/**
 * Opens the page. `bridge` installs the scripted test bridge with that setup record;
 * `init` adds init scripts (strings or [fn, arg]) before the page's own script.
 */
export async function openPage(env, { query = '', bridge = null, init = [], viewport, reducedMotion, clock = false, allow = [] } = {}) {
  const page = await env.browser.context.newPage();
  const problems = [];
  page.on('pageerror', (err) => problems.push(`page error: ${err.message}`));
  page.on('console', (msg) => {
    if (msg.type() === 'error' || /Content Security Policy/i.test(msg.text())) problems.push(`console: ${msg.text()}`);
  });
  page.on('requestfailed', (req) => problems.push(`request failed: ${req.url()}`));
  page.on('response', (res) => { if (res.status() >= 400) problems.push(`HTTP ${res.status()}: ${res.url()}`); });
  page.on('request', (req) => {
    if (!req.url().startsWith(env.server.url) && !req.url().startsWith('data:')) problems.push(`off-site request: ${req.url()}`);
  });
  await page.addInitScript(problemCollector);
  if (viewport) await page.setViewportSize(viewport);
  if (reducedMotion) await page.emulateMedia({ reducedMotion });
  if (clock) await page.clock.install();
  for (const script of init) {
    if (typeof script === 'string') await page.addInitScript({ content: script });
    else await page.addInitScript(script[0], script[1]);
  }
  if (bridge) await page.addInitScript(testBridge, bridge);
  await page.goto(env.server.url + 'index.html' + query);
  return {
    page,
    async clean() {
      const inPage = await page.evaluate(() => window.__problems).catch(() => []);
      await page.close();
      const found = [...problems, ...inPage].filter((p) => !allow.some((pattern) => pattern.test(p)));
      assert.deepEqual(found, [], 'the page ran without errors or policy violations');
    },
  };
}

/**
 * A scripted stand-in for the host bridge (runs in the page). Commands answer null unless
 * `window.__script[cmd]` holds queued answers ({ok}|{err}, optional delay); install, uninstall
 * and pick_dir without a queued answer stay pending until the test settles them.
 */
function testBridge(setup) {
  const calls = [];
  const listeners = {};
  window.__calls = calls;
  window.__script = window.__script || {};
  window.__log = (cmd, args) => {
    const call = { cmd, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)), at: performance.now() };
    if (cmd === 'ready') {
      // what the page had loaded when it asked to be shown
      window.__fontsAtReady = {
        status: document.fonts.status,
        loaded: [...document.fonts].filter((f) => f.status === 'loaded')
          .map((f) => `${f.family} ${f.weight} ${f.unicodeRange.includes('U+100-24F') ? 'ext' : 'latin'}`),
      };
    }
    calls.push(call);
    return call;
  };
  window.__emit = (event, payload) => (listeners[event] || []).forEach((fn) => fn(payload));
  window.__settle = (cmd, outcome) => {
    const call = calls.filter((c) => c.cmd === cmd && c.settle).at(-1);
    call.settle(outcome);
    delete call.settle;
  };
  window.__view = () => calls.map(({ cmd, args, at }) => ({ cmd, args, at }));
  window.ksBridge = {
    invoke(cmd, args) {
      const call = window.__log(cmd, args);
      if (cmd === 'setup_state' && !window.__script.setup_state) return Promise.resolve(structuredClone(setup));
      const queued = (window.__script[cmd] || []).shift();
      const settleWith = (resolve, reject) => (o) => ('err' in o ? reject(o.err) : resolve(o.ok ?? null));
      if (queued) {
        return new Promise((resolve, reject) => {
          const finish = settleWith(resolve, reject);
          if (queued.delay) setTimeout(() => finish(queued), queued.delay); else finish(queued);
        });
      }
      if (cmd === 'install' || cmd === 'uninstall' || cmd === 'pick_dir') {
        return new Promise((resolve, reject) => { call.settle = settleWith(resolve, reject); });
      }
      return Promise.resolve(null);
    },
    listen(event, fn) {
      window.__log(`listen:${event}`);
      (listeners[event] ||= []).push(fn);
    },
    minimize() { window.__log('minimize'); },
  };
}

/** A `Setup` record as the back-end answers it, with overrides. */
export function setupRecord(over = {}) {
  return {
    mode: 'install',
    passive: false,
    update: false,
    restart: false,
    lang: 'tr',
    demo: false,
    product: {
      name: 'Korvena Reza', nameEn: 'Korvena Dazed', version: '1.4.0', size: 7513600, url: 'https://korvena.example/', texts: ownTexts,
    },
    installed: null,
    relation: 'fresh',
    dir: 'C:\\Users\\Ayşe\\AppData\\Local\\Korvena Reza',
    desktop: true,
    ...over,
  };
}

/** Shared browser and server for one test file. */
export function environment(hooks) {
  const env = {};
  hooks.before(async () => {
    env.server = await startServer();
    env.browser = await startBrowser();
  });
  hooks.after(async () => {
    await env.browser?.close();
    await env.server?.close();
  });
  return env;
}

export const screen = (page) => page.evaluate(() => document.querySelector('section.on')?.dataset.screen ?? null);
export const text = (page, id) => page.evaluate((i) => document.getElementById(i).textContent, id);
export const visible = (page, id) => page.evaluate((i) => {
  const el = document.getElementById(i);
  return !!el && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
}, id);
export const calls = (page) => page.evaluate(() => window.__view());
export const waitScreen = (page, name, timeout = 10000) =>
  page.waitForFunction((n) => document.querySelector('section.on')?.dataset.screen === n, name, { timeout });

export async function shot(page, name) {
  mkdirSync(screenshotDir, { recursive: true });
  await page.screenshot({ path: join(screenshotDir, `${name}.png`), animations: 'disabled' });
}

/**
 * Draws the page `zoom` times larger in the same window, as the web view's zoom and Windows' text
 * size do: the window keeps its device pixels (`size`), the page gets `size / zoom` CSS pixels,
 * each drawn `zoom` device pixels wide. Returns the page's DevTools session, which holds the
 * setting while it lives; `capture` photographs the window in device pixels.
 */
export async function zoomed(page, size = { width: 600, height: 440 }) {
  const cdp = await page.context().newCDPSession(page);
  return {
    async set(zoom) {
      await cdp.send('Emulation.setDeviceMetricsOverride', {
        width: Math.round(size.width / zoom), height: Math.round(size.height / zoom), deviceScaleFactor: zoom, mobile: false,
      });
      await frames(page, 3);
    },
    async capture(name) {
      mkdirSync(screenshotDir, { recursive: true });
      const { data } = await cdp.send('Page.captureScreenshot', { format: 'png' });
      writeFileSync(join(screenshotDir, `${name}.png`), Buffer.from(data, 'base64'));
    },
  };
}

/** Waits for `n` drawn frames of the page. */
export const frames = (page, n = 2) => page.evaluate((count) => new Promise((resolve) => {
  const next = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => next(left - 1)));
  next(count);
}), n);
