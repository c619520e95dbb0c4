// A fresh Wine prefix for each window-road test, copied from a template made once per build
// tree, with the stand-in runtime installed where and as the real runtime installs itself.
import { execFile, spawn } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, openSync, closeSync, readdirSync, readFileSync, rmSync, writeFileSync, lstatSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { repo } from '../page/harness.mjs';

const run = promisify(execFile);

export const buildDir = process.env.KS_WINDOW_ROAD_BUILD || join(repo, 'build', 'window-road');
export const setupExe = join(buildDir, 'korvena-setup.exe');
export const standinDll = join(buildDir, 'standin', 'EmbeddedBrowserWebView.dll');
export const sampleApp = join(buildDir, 'fixtures', 'korvena-zari.exe');
export const fileLocker = join(buildDir, 'fixtures', 'ks-file-locker.exe');
const template = join(buildDir, 'wineprefix-template');
const prefixes = join(buildDir, 'prefixes');

export const RUNTIME_VERSION = '120.0.2210.91';
const CLIENT = '{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}';
const RUNTIME_FOLDER = `C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\${RUNTIME_VERSION}`;

const baseEnv = (prefix, extra = {}) => ({
  ...process.env,
  WINEPREFIX: prefix,
  WINEDEBUG: '-all',
  WINEDLLOVERRIDES: 'mscoree,mshtml=;winemenubuilder.exe=d',
  WINEARCH: 'win64',
  // A coverage build writes its counts beside its objects, whatever the program's working folder.
  GCOV_PREFIX: 'Z:',
  ...extra,
});

// Wine's helpers inherit a child's pipes and outlive it: only the child's own exit counts.
function quiet(command, args, env, timeout = 180000) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env, stdio: 'ignore' });
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error(`${command}: timed out`)); }, timeout);
    child.on('error', (err) => { clearTimeout(timer); reject(err); });
    child.on('exit', (code) => { clearTimeout(timer); resolve(code); });
  });
}

/** Makes the template prefix once: booted, with folders of its own instead of links to $HOME. */
export async function ensureTemplate() {
  if (existsSync(join(template, 'system.reg'))) return;
  rmSync(template, { recursive: true, force: true });
  mkdirSync(template, { recursive: true });
  const env = baseEnv(template);
  await quiet('wineboot', ['-i'], env);
  await quiet('wineserver', ['-w'], env);
  for (const user of readdirSync(join(template, 'drive_c', 'users'))) {
    for (const name of ['Desktop', 'Documents', 'Downloads', 'Music', 'Pictures', 'Videos', 'Templates']) {
      const link = join(template, 'drive_c', 'users', user, name);
      if (existsSync(link) && lstatSync(link).isSymbolicLink()) { rmSync(link); mkdirSync(link); }
    }
  }
}

/**
 * A copy of the template. `runtime`: install the stand-in as the machine's runtime. `dpi`: the
 * display's scale as Windows' setting. `env`: more environment for every program run in it.
 */
export async function freshPrefix(name, { runtime = true, dpi = 96, env: extra = {} } = {}) {
  await ensureTemplate();
  mkdirSync(prefixes, { recursive: true });
  const dir = join(prefixes, name);
  rmSync(dir, { recursive: true, force: true });
  await run('cp', ['-a', template, dir]);
  const user = readdirSync(join(dir, 'drive_c', 'users')).find((u) => u !== 'Public');
  const env = baseEnv(dir, extra);
  await quiet('wineserver', ['-p'], env);

  const prefix = {
    dir,
    env,
    user,
    profile: `C:\\users\\${user}`,
    temp: `C:\\users\\${user}\\AppData\\Local\\Temp`,
    /** "C:\..." inside this prefix as a host path. */
    hostPath(windowsPath) {
      const m = /^([A-Za-z]):\\(.*)$/.exec(windowsPath);
      if (!m) throw new Error(`not a drive path: ${windowsPath}`);
      const rest = m[2].split('\\').filter(Boolean);
      if (m[1].toUpperCase() === 'Z') return '/' + rest.join('/');
      return join(dir, `drive_${m[1].toLowerCase()}`, ...rest);
    },
    async importRegistry(text) {
      const file = join(dir, 'drive_c', 'ks-import.reg');
      writeFileSync(file, text);
      const status = await quiet('wine', ['regedit', '/S', 'C:\\ks-import.reg'], env);
      rmSync(file, { force: true });
      if (status !== 0) throw new Error(`regedit: status ${status}`);
    },
    /** One value of the registry as `reg query` prints it, or null. */
    async regQuery(key, value) {
      const out = join(dir, 'ks-reg-query.txt');
      const fd = openSync(out, 'w');
      const child = spawn('wine', ['reg', 'query', key, '/v', value], { env, stdio: ['ignore', fd, 'ignore'] });
      const status = await new Promise((resolve) => child.on('exit', resolve));
      closeSync(fd);
      if (status !== 0) return null;
      const line = readFileSync(out, 'utf8').split(/\r?\n/).find((l) => l.trim().startsWith(value));
      return line ? line.trim().split(/\s{4,}|\t/).at(-1) : null;
    },
    /**
     * Starts a program as a user would, in `cwd` (a Windows folder of this prefix). Its output
     * goes to files, read once it has ended.
     */
    start(exe, args = [], { cwd, env: more = {} } = {}) {
      const tag = `run-${Date.now()}-${Math.random().toString(36).slice(2, 8)}`;
      const outFile = join(dir, `${tag}.out`);
      const errFile = join(dir, `${tag}.err`);
      const out = openSync(outFile, 'w');
      const err = openSync(errFile, 'w');
      const child = spawn('wine', [exe, ...args], {
        env: { ...env, ...more },
        cwd: cwd ? prefix.hostPath(cwd) : dir,
        stdio: ['ignore', out, err],
      });
      closeSync(out);
      closeSync(err);
      const exited = new Promise((resolve) => {
        child.on('exit', (code, signal) => resolve(code ?? signal));
        child.on('error', (e) => resolve(e));
      });
      return {
        child,
        exited,
        async status(timeout = 120000) {
          let timer;
          const limit = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${exe} did not end within ${timeout} ms`)), timeout); });
          try { return await Promise.race([exited, limit]); } finally { clearTimeout(timer); }
        },
        stdout: () => readFileSync(outFile, 'utf8'),
        stderr: () => readFileSync(errFile, 'utf8'),
      };
    },
    async stop() {
      await quiet('wineserver', ['-k'], env).catch(() => {});
      await quiet('wineserver', ['-w'], env, 30000).catch(() => {});
    },
    async remove() {
      await prefix.stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };

  let registry = 'REGEDIT4\n\n';
  if (runtime) {
    const folder = prefix.hostPath(`${RUNTIME_FOLDER}\\EBWebView\\x64`);
    mkdirSync(folder, { recursive: true });
    copyFileSync(standinDll, join(folder, 'EmbeddedBrowserWebView.dll'));
    const escaped = RUNTIME_FOLDER.replace(/\\/g, '\\\\');
    // The presence check reads the client key; the loader the client state's folder (32-bit view).
    registry += `[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\${CLIENT}]\n`
      + `"pv"="${RUNTIME_VERSION}"\n"name"="Microsoft Edge WebView2 Runtime"\n\n`
      + `[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\ClientState\\${CLIENT}]\n`
      + `"EBWebView"="${escaped}"\n\n`;
  }
  if (dpi !== 96) {
    const hex = dpi.toString(16).padStart(8, '0');
    registry += `[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:${hex}\n\n`
      + `[HKEY_CURRENT_CONFIG\\Software\\Fonts]\n"LogPixels"=dword:${hex}\n\n`;
  }
  if (registry.length > 12) await prefix.importRegistry(registry);
  return prefix;
}
