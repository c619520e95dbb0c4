// The browser behind the stand-in runtime: listens on loopback for the stand-in of each setup
// process and runs that process's page in Debian's headless Chromium. Every request of the page
// goes to the stand-in (and so to the host's WebResourceRequested handler), scripts the host adds
// are added to the page, messages go both ways, and navigations and new windows wait for the
// host's word. One JSON object per line each way.
import net from 'node:net';
import { createRequire } from 'node:module';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { repo, screenshotDir, CHROMIUM_ARGS } from '../page/harness.mjs';

const { chromium } = createRequire(join(repo, 'tests', 'page', 'package.json'))('playwright-core');

// Runs in the page before anything else: the web view's message channel, as the runtime offers it.
function messageChannel() {
  const target = new EventTarget();
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    // The runtime carries a message as JSON: what JSON cannot hold does not arrive.
    postMessage(message) { window.__standinPost(JSON.parse(JSON.stringify(message ?? null))); },
    addEventListener: (type, fn) => target.addEventListener(type, fn),
    removeEventListener: (type, fn) => target.removeEventListener(type, fn),
  };
  window.__standinReceive = (data) => target.dispatchEvent(new MessageEvent('message', { data }));
  window.__problems = [];
  document.addEventListener('securitypolicyviolation', (e) => {
    window.__problems.push(`CSP violation: ${e.violatedDirective} ${e.blockedURI}`);
  });
}

/** One setup process, as its stand-in runtime reports it. */
class Session {
  constructor(driver, socket) {
    this.driver = driver;
    this.socket = socket;
    this.log = [];           // every line the stand-in sent
    this.problems = [];      // page errors, policy violations, requests nobody answered
    this.scripts = new Map(); // scripts the host added, by id
    this.fromPage = [];      // {mid, source, data} posted by the page
    this.toPage = [];        // data the host posted to the page
    this.navigations = [];   // {uri, by, cancelled}
    this.popups = [];
    this.bounds = null;
    this.settings = null;
    this.next = 1;
    this.waiting = new Map();
    this.watchers = [];
    this.delivery = Promise.resolve();
    this.pendingHostNavigation = null;
    this.pageOpened = new Promise((resolve) => { this.resolvePage = resolve; });
    this.ended = new Promise((resolve) => socket.on('close', resolve));
  }

  send(message) { this.socket.write(JSON.stringify(message) + '\n'); }

  /** Sends `message` with a fresh `key` and gives the stand-in's line carrying the same key. */
  ask(message, key, timeout = 60000) {
    const value = this.next++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => { this.waiting.delete(`${key}:${value}`); reject(new Error(`stand-in: no answer to ${message.type}`)); }, timeout);
      this.waiting.set(`${key}:${value}`, (answer) => { clearTimeout(timer); resolve(answer); });
      this.send({ ...message, [key]: value });
    });
  }

  /** The first line (sent already or to come) that `match` accepts. */
  waitFor(match, what, timeout = 60000) {
    const found = this.log.find(match);
    if (found) return Promise.resolve(found);
    return new Promise((resolve, reject) => {
      const watcher = { match, resolve };
      watcher.timer = setTimeout(() => {
        this.watchers.splice(this.watchers.indexOf(watcher), 1);
        reject(new Error(`stand-in: no ${what} within ${timeout} ms`));
      }, timeout);
      this.watchers.push(watcher);
    });
  }

  async onLine(message) {
    this.log.push(message);
    for (const w of [...this.watchers]) {
      if (w.match(message)) { this.watchers.splice(this.watchers.indexOf(w), 1); clearTimeout(w.timer); w.resolve(message); }
    }
    for (const key of ['rid', 'qid', 'wid']) {
      const answer = this.waiting.get(`${key}:${message[key]}`);
      if (answer && message[key] !== undefined) { this.waiting.delete(`${key}:${message[key]}`); answer(message); return; }
    }
    switch (message.type) {
      case 'hello': this.hello = message; break;
      case 'environment': this.userDataFolder = message.userDataFolder; break;
      case 'bounds': this.bounds = message; break;
      case 'add_script': this.scripts.set(message.id, message.script); if (this.context) await this.context.addInitScript({ content: message.script }); break;
      case 'remove_script': this.scripts.delete(message.id); break;
      case 'navigation_starting': this.navigations.push(message); break;
      case 'navigate': this.navigate(message); break;
      case 'post': this.post(message.data); break;
      case 'process_failed':
        // The browser or the page's renderer ended: the page goes with it.
        if (message.kind === 0 || message.kind === 1) {
          this.pageGone = true;
          this.delivery = this.delivery.then(() => this.page?.close()).catch(() => {});
        }
        break;
      default: break;
    }
  }

  async openContext(settings) {
    this.settings = settings;
    const dpi = this.bounds?.dpi || 96;
    const scale = dpi / 96;
    // The page gets the view's size in logical pixels at the window's scale, as in the web view.
    this.context = await this.driver.browser.newContext({
      viewport: { width: Math.round((this.bounds?.width || 600) / scale), height: Math.round((this.bounds?.height || 440) / scale) },
      deviceScaleFactor: scale,
      javaScriptEnabled: settings.IsScriptEnabled,
      locale: 'en-US',
    });
    await this.context.route('**/*', (route) => this.onRoute(route));
    await this.context.exposeBinding('__standinPost', ({ frame }, data) => this.onPagePost(frame.url(), data));
    if (settings.IsWebMessageEnabled) await this.context.addInitScript(messageChannel);
    for (const script of this.scripts.values()) await this.context.addInitScript({ content: script });
    this.context.on('page', (page) => {
      if (page === this.page) return;
      this.popups.push(page);
      // A popup refused before its page was announced goes as soon as it is.
      if (this.popupsRefused) page.close().catch(() => {});
    });
    this.page = await this.context.newPage();
    this.page.on('pageerror', (err) => this.problems.push(`page error: ${err.message}`));
    this.page.on('console', (msg) => {
      if (msg.type() === 'error' || /Content Security Policy/i.test(msg.text())) this.problems.push(`console: ${msg.text()}`);
    });
    this.resolvePage(this.page);
  }

  navigate({ uri, settings }) {
    this.delivery = this.delivery.then(async () => {
      if (!this.context) await this.openContext(settings);
      this.pendingHostNavigation = uri;
      // Not awaited: the host's answers must reach the page while it loads.
      this.page.goto(uri).catch((err) => { if (!this.pageGone) this.problems.push(`navigation to ${uri}: ${err.message}`); });
    });
  }

  post(data) {
    this.toPage.push(data);
    // In order, after the page exists; the runtime drops what comes during a navigation.
    this.delivery = this.delivery.then(() => this.page?.evaluate((d) => window.__standinReceive?.(d), data))
      .catch((err) => { if (!this.pageGone) this.problems.push(`post to the page: ${err.message}`); });
  }

  onPagePost(source, data) {
    const mid = this.next++;
    this.fromPage.push({ mid, source, data });
    this.send({ type: 'web_message', mid, source, data });
  }

  /** A message as if a document at `source` had posted it. */
  postFrom(source, data) { this.onPagePost(source, data); }

  async onRoute(route) {
    const request = route.request();
    const uri = request.url();
    // A popup's first request can come before its frame exists.
    let frame = null;
    try { frame = request.frame(); } catch { /* the popup's frame is not there yet */ }
    const navigation = request.isNavigationRequest();
    const popup = !frame || frame.page() !== this.page;
    try {
      if (popup && navigation) {
        const decision = await this.ask({ type: 'new_window', uri }, 'wid');
        if (decision.handled && !decision.newWindowGiven) {
          this.popupsRefused = true;
          await route.abort('aborted');
          for (const page of this.popups) await page.close().catch(() => {});
          return;
        }
      }
      const offered = navigation && !popup && this.pendingHostNavigation === uri;
      if (offered) this.pendingHostNavigation = null;
      const answer = await this.ask({
        type: 'request', uri, method: request.method(), resourceType: request.resourceType(),
        navigation: navigation && !popup, offered,
      }, 'rid');
      if (answer.cancelled) return await route.abort('aborted');
      if (!answer.response) {
        if (navigation && !popup) this.send({ type: 'navigation_completed', uri, ok: false, status: 12 });
        this.problems.push(`request left to the network: ${uri}`);
        return await route.abort('blockedbyclient');
      }
      const { status, headers, body } = answer.response;
      // The document's load, as the runtime's NavigationCompleted reports it: an error status or
      // the page's load event.
      const document = navigation && !popup;
      const loaded = document && status < 400 ? this.page.waitForEvent('load', { timeout: 60000 }).then(() => true, () => false) : null;
      await route.fulfill({ status, headers: Object.fromEntries(headers), body: Buffer.from(body, 'base64') });
      if (document) {
        const ok = loaded ? await loaded : false;
        this.send({ type: 'navigation_completed', uri, ok, status: ok ? 0 : 8 });
      }
    } catch (err) {
      if (!this.socket.destroyed && !this.pageGone) this.problems.push(`route ${uri}: ${err.message}`);
      await route.abort('failed').catch(() => {});
    }
  }

  /** The window's state through Win32, after `action` ("state", "close", "maximize", "move"). */
  async window(action = 'state', extra = {}) {
    return (await this.ask({ type: 'window', action, ...extra }, 'qid')).state;
  }

  /** Answers the folder dialog once it shows: types `text` and presses OK, or cancels. */
  answerDialog(text, button = 'ok') {
    return this.ask({ type: 'window', action: 'answer_dialog', text, button }, 'qid');
  }

  /** Each page message as the stand-in handed it to the host, with the window's visibility at that moment. */
  deliveries() { return this.log.filter((m) => m.type === 'delivered'); }

  /** The page at the real window size with reduced motion, as build/page-screenshots/window-<name>.png. */
  async shot(name) {
    mkdirSync(screenshotDir, { recursive: true });
    await this.page.emulateMedia({ reducedMotion: 'reduce' });
    await this.page.screenshot({ path: join(screenshotDir, `window-${name}.png`), animations: 'disabled' });
  }

  /** Page problems, including those the page itself collected. */
  async allProblems() {
    const inPage = this.page && !this.page.isClosed() ? await this.page.evaluate(() => window.__problems ?? []).catch(() => []) : [];
    return [...this.problems, ...inPage];
  }

  async close() {
    await this.context?.close().catch(() => {});
    this.socket.destroy();
  }
}

/** Starts Chromium and the loopback listener. */
export async function startDriver() {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  const sessions = [];
  const waiting = [];
  const server = net.createServer((socket) => {
    socket.setNoDelay(true);
    const session = new Session(driver, socket);
    sessions.push(session);
    let pending = '';
    let order = Promise.resolve();
    socket.on('data', (chunk) => {
      pending += chunk.toString('utf8');
      let end;
      while ((end = pending.indexOf('\n')) >= 0) {
        const line = pending.slice(0, end);
        pending = pending.slice(end + 1);
        if (!line.trim()) continue;
        const message = JSON.parse(line);
        order = order.then(() => session.onLine(message)).catch((err) => session.problems.push(`driver: ${err.message}`));
      }
    });
    socket.on('error', () => {});
    const taker = waiting.shift();
    if (taker) taker(session);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const driver = {
    browser,
    port: server.address().port,
    sessions,
    /** The next setup process that connects (or the first one not yet taken). */
    nextSession(timeout = 90000) {
      const untaken = sessions.find((s) => !s.taken);
      if (untaken) { untaken.taken = true; return Promise.resolve(untaken); }
      return new Promise((resolve, reject) => {
        const take = (s) => { clearTimeout(timer); s.taken = true; resolve(s); };
        const timer = setTimeout(() => { waiting.splice(waiting.indexOf(take), 1); reject(new Error('no setup process connected')); }, timeout);
        waiting.push(take);
      });
    },
    async close() {
      for (const s of sessions) await s.close();
      await new Promise((resolve) => server.close(resolve));
      await browser.close();
    },
  };
  return driver;
}
