// Page weight and start cost. Times are ratios against a blank page that loads the same fonts,
// measured alternately in the same browser, so the figures compare across machines.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { startServer, startBrowser, uiDir } from './harness.mjs';

const runs = Number(process.env.RUNS || 9);

const pageFiles = ['index.html', 'texts.js', 'preview.js', 'app.js', 'style.css', 'icon.svg'];
const fontFiles = readdirSync(join(uiDir, 'fonts')).filter((f) => f.endsWith('.woff2'));
const size = (files) => files.reduce((n, f) => n + statSync(join(uiDir, f)).size, 0);
const brotli = (files) => files.reduce((n, f) => n + brotliCompressSync(readFileSync(join(uiDir, f)), {
  params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
}).length, 0);
const fonts = fontFiles.map((f) => `fonts/${f}`);

console.log(`page bytes without fonts: ${size(pageFiles)} (brotli ${brotli(pageFiles)})`);
console.log(`page bytes with fonts:    ${size([...pageFiles, ...fonts])} (brotli ${brotli([...pageFiles, ...fonts])})`);

// The blank reference: the page's own font faces, text in every face, nothing else.
const css = readFileSync(join(uiDir, 'style.css'), 'utf8').match(/@font-face\s*{[^}]*}/g).join('\n')
  + '\nbody{background:#09090b;color:#fff;font-family:"Inter Tight"}.m{font-family:"JetBrains Mono"}'
  + '.w5{font-weight:500}.w6{font-weight:600}';
const blank = {
  '/bench-blank.html': { type: 'text/html; charset=utf-8', body: '<!doctype html><meta charset="utf-8"><link rel="stylesheet" href="bench-blank.css"><script src="bench-blank.js" defer></script><p>Stoğunuz İ ş</p><p class="w5">Stoğunuz İ ş</p><p class="w6">Stoğunuz İ ş</p><p class="m">0.9.0</p>' },
  '/bench-blank.css': { type: 'text/css', body: css },
  '/bench-blank.js': { type: 'text/javascript', body: 'void document.body.offsetHeight; document.fonts.ready.then(() => { window.__readyAt = performance.now(); });' },
};

const server = await startServer({ extra: blank });
const browser = await startBrowser();

// The page's own start path with a host bridge that answers at once and notes when `ready` comes.
const bridge = () => {
  window.ksBridge = {
    invoke(cmd) {
      if (cmd === 'ready') window.__readyAt = performance.now();
      if (cmd === 'setup_state') {
        return Promise.resolve({
          mode: 'install', passive: false, update: false, restart: false, lang: 'tr', demo: false,
          product: { name: 'Korvena Reza', version: '1.0.0', size: 7500000, url: 'https://korvena.example/' },
          installed: null, relation: 'fresh', dir: 'C:\\Users\\Ayşe\\AppData\\Local\\Korvena Reza', desktop: true,
        });
      }
      return Promise.resolve(null);
    },
    listen() {},
    minimize() {},
  };
};

async function measure(url, withBridge) {
  const page = await browser.context.newPage();
  if (withBridge) await page.addInitScript(bridge);
  await page.goto(url);
  await page.waitForFunction(() => window.__readyAt !== undefined);
  const at = await page.evaluate(() => window.__readyAt);
  await page.close();
  return at;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const page = [];
const ref = [];
await measure(server.url + 'bench-blank.html', false); // warm-up of the browser process
for (let i = 0; i < runs; i++) {
  ref.push(await measure(server.url + 'bench-blank.html', false));
  page.push(await measure(server.url + 'index.html', true));
}
await browser.close();
await server.close();

console.log(`navigation to ready, median of ${runs}: page ${median(page).toFixed(1)} ms, blank page with the same fonts ${median(ref).toFixed(1)} ms`);
console.log(`ratio page / blank: ${(median(page) / median(ref)).toFixed(2)}`);
