// The real back-end for the page tests: the stdio bridge harness under Wine, in a prefix of
// its own, wired to the page through a stand-in for the web view's message channel.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { repo } from './harness.mjs';

export const buildDir = join(repo, 'build', 'win');
export const harnessExe = join(buildDir, 'ks-bridge-harness.exe');
export const demoHarnessExe = join(buildDir, 'ks-bridge-harness-demo.exe');
export const prefix = join(buildDir, 'wineprefix-page');

export const wineEnv = (extra = {}) => ({
  ...process.env,
  WINEPREFIX: prefix,
  WINEDEBUG: '-all',
  WINEDLLOVERRIDES: 'mscoree,mshtml=;winemenubuilder.exe=d',
  WINEARCH: 'win64',
  ...extra,
});

// Wine's background processes can inherit a child's pipes and outlive it, so only the
// child's own 'exit' tells that it has ended; its streams are left alone here.
function runQuiet(command, args, { timeout = 120000 } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env: wineEnv(), stdio: 'ignore' });
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error(`${command} ${args.join(' ')}: timed out`)); }, timeout);
    child.on('error', (err) => { clearTimeout(timer); reject(err); });
    child.on('exit', (code) => { clearTimeout(timer); resolve(code); });
  });
}

/** Creates the prefix on first use (wineboot takes a while) and keeps its server up. */
export async function startWine() {
  if (!existsSync(join(prefix, 'system.reg'))) {
    mkdirSync(prefix, { recursive: true });
    await runQuiet('wineboot', ['-i']);
    await runQuiet('wineserver', ['-w']);
  }
  await runQuiet('wineserver', ['-p']);
}

export async function stopWine() {
  await runQuiet('wineserver', ['-k']).catch(() => {});
}

/** "C:\users\..." inside the prefix as a host path. */
export function hostPath(windowsPath) {
  const m = /^([A-Za-z]):\\(.*)$/.exec(windowsPath);
  if (!m) throw new Error(`not a drive path: ${windowsPath}`);
  const rest = m[2].split('\\').filter(Boolean);
  if (m[1].toUpperCase() === 'Z') return '/' + rest.join('/');
  return join(prefix, `drive_${m[1].toLowerCase()}`, ...rest);
}

/** A host path as Wine's Z: drive sees it. */
export const windowsPath = (host) => 'Z:' + host.replace(/\//g, '\\');

/**
 * One harness process. `messages` holds every line it wrote (parsed), `exited` settles with
 * its exit status. `onMessage` receives each line as it arrives.
 */
export function startHarness({ exe = harnessExe, args = [], env = {} } = {}) {
  const child = spawn('wine', [exe, ...args], {
    env: wineEnv(env),
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const messages = [];
  const waiters = [];
  const listeners = [];
  let stderr = '';
  let nextId = 1000;

  const check = () => {
    for (const w of [...waiters]) {
      const found = messages.find(w.match);
      if (found) {
        waiters.splice(waiters.indexOf(w), 1);
        clearTimeout(w.timer);
        w.resolve(found);
      }
    }
  };

  createInterface({ input: child.stdout }).on('line', (line) => {
    if (!line.trim()) return;
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      message = { unparsable: line };
    }
    messages.push(message);
    for (const fn of listeners) fn(message);
    check();
  });
  child.stderr.on('data', (d) => { stderr += d; });
  child.stdin.on('error', () => {}); // the process may be gone before its last request

  let status = null;
  const exited = new Promise((resolve) => {
    child.on('exit', (code, signal) => { status = code ?? signal; resolve(status); });
    child.on('error', (err) => { status = err; resolve(err); });
  });

  const harness = {
    messages,
    exited,
    get stderr() { return stderr; },
    get running() { return status === null; },
    onMessage(fn) { listeners.push(fn); },
    send(message) { child.stdin.write(JSON.stringify(message) + '\n'); },
    /** The first line (already written or to come) that `match` accepts. */
    waitFor(match, what = 'a message', timeout = 60000) {
      return new Promise((resolve, reject) => {
        const w = { match, resolve };
        w.timer = setTimeout(() => {
          waiters.splice(waiters.indexOf(w), 1);
          reject(new Error(`harness: no ${what} within ${timeout} ms; got ${JSON.stringify(messages)}; stderr ${stderr}`));
        }, timeout);
        waiters.push(w);
        check();
      });
    },
    /** Sends a request from Node and gives its answer line ({id, ok} or {id, err}). */
    async request(cmd, args = {}, timeout = 60000) {
      const id = nextId++;
      harness.send({ id, cmd, args });
      return harness.waitFor((m) => m.id === id, `answer to ${cmd}`, timeout);
    },
    events: (name) => messages.filter((m) => m.event === name).map((m) => m.payload),
    async exitStatus(timeout = 30000) {
      let timer;
      const limit = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`harness did not end within ${timeout} ms; stderr ${stderr}`)), timeout);
      });
      try {
        return await Promise.race([exited, limit]);
      } finally {
        clearTimeout(timer);
      }
    },
    /** Ends the process if a test left it running. */
    async stop() {
      if (status !== null) return;
      child.stdin.end();
      const ended = await Promise.race([exited.then(() => true), new Promise((r) => setTimeout(r, 5000, false))]);
      if (!ended) {
        child.kill('SIGKILL');
        await exited;
      }
    },
  };
  return harness;
}

/** A short-lived harness for one request from Node; ends it with `quit`. */
export async function ask(cmd, args = {}, options = {}) {
  const harness = startHarness(options);
  try {
    const answer = await harness.request(cmd, args, options.timeout);
    return { answer, events: harness.messages.filter((m) => m.event) };
  } finally {
    harness.send({ id: 1, cmd: 'quit', args: {} });
    await harness.stop();
  }
}

/** What the machine has now, as the back-end sees it. */
export async function setupState(options = {}) {
  const { answer } = await ask('setup_state', {}, options);
  if (!('ok' in answer)) throw new Error(`setup_state rejected: ${JSON.stringify(answer)}`);
  return answer.ok;
}

/**
 * Page side of the message channel (runs in the page before the bridge script). Posts go to
 * the exposed binding; the harness's lines come back as 'message' events whose data is the
 * parsed object, as the web view delivers JSON posted by the host.
 */
export function messageChannelStandIn() {
  const target = new EventTarget();
  window.__hostMessages = [];
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(message) { window.__ksToHost(JSON.parse(JSON.stringify(message))); },
    addEventListener: (type, fn) => target.addEventListener(type, fn),
    removeEventListener: (type, fn) => target.removeEventListener(type, fn),
  };
  window.__ksFromHost = (data) => {
    window.__hostMessages.push(data);
    target.dispatchEvent(new MessageEvent('message', { data }));
  };
}

/**
 * The host side: one binding on the browser context routes the page's posts to the harness
 * currently attached; the harness's lines go to the attached page in order. Lines that come
 * before the page is attached wait for it.
 */
export async function channel(context) {
  let current = null;
  const route = {
    // What the window host keeps for itself ({host: 'minimize' | 'drag'}).
    windowRequests: [],
    attach(harness) {
      current = { harness, page: null, backlog: [], queue: Promise.resolve(), posted: [] };
      const link = current;
      harness.onMessage((message) => {
        // "__window", "__exit", "__dialog" stand for what the window host does itself.
        if (typeof message.event === 'string' && message.event.startsWith('__')) return;
        if (link.page) deliver(link, message);
        else link.backlog.push(message);
      });
      return {
        connect(page) {
          link.page = page;
          for (const m of link.backlog.splice(0)) deliver(link, m);
        },
        // Every request the page sent to this harness.
        posted: link.posted,
      };
    },
  };
  const deliver = (link, message) => {
    link.queue = link.queue.then(() => link.page.evaluate((d) => window.__ksFromHost(d), message)).catch(() => {});
  };
  await context.exposeBinding('__ksToHost', (_source, message) => {
    if (message && typeof message === 'object' && 'host' in message) {
      route.windowRequests.push(message);
      return;
    }
    if (!current) return;
    current.posted.push(message);
    current.harness.send(message);
  });
  return route;
}
