// Every screen in both languages: it fits its window without clipping or cutting a text, it
// passes the accessibility checks with its focus order as drawn, and a screenshot of it is
// written to build/page-screenshots/ for people to look at.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { environment, openPage, setupRecord, shot } from './harness.mjs';
import { SCREENS, fitProblems, ready } from './screen-cases.mjs';

const env = environment({ before, after });
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// The keyboard's way through the page, one full round of Tab from wherever the focus is:
// each stop with its box, starting at the one drawn first.
async function tabRound(page) {
  const stops = [];
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press('Tab');
    const stop = await page.evaluate(() => {
      const el = document.activeElement;
      if (!el || el === document.body) return null;
      const r = el.getBoundingClientRect();
      return { id: el.id || el.className, top: r.top, bottom: r.bottom, left: r.left };
    });
    if (!stop) continue;
    if (stops.some((s) => s.id === stop.id)) break;
    stops.push(stop);
  }
  const first = stops.reduce((best, s, i) => (drawnBefore(s, stops[best]) ? i : best), 0);
  return [...stops.slice(first), ...stops.slice(0, first)];
}

// Reading order on screen: a box wholly above another comes first; on one row, left first.
function drawnBefore(a, b) {
  if (a.bottom <= b.top + 1) return true;
  if (b.bottom <= a.top + 1) return false;
  return a.left < b.left;
}

async function accessibilityProblems(page) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const found = result.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  // A button or switch without a name is a critical finding; make sure the buttons were looked at.
  return { found, checked: result.passes.map((p) => p.id).filter((id) => id === 'button-name') };
}

for (const lang of ['tr', 'en']) {
  describe(`every screen, lang=${lang}`, () => {
    for (const [name, [over, viewport, reach]] of Object.entries(SCREENS)) {
      test(name, async () => {
        const { page, clean } = await openPage(env, { bridge: setupRecord({ lang, ...over }), viewport, reducedMotion: 'reduce' });
        await ready(page);
        await reach(page, lang);
        await page.waitForTimeout(80);
        assert.deepEqual(await page.evaluate(fitProblems), { outside: [], wrapped: [], cut: [], doc: true }, 'fits its window');
        await shot(page, `${lang}-${name}`);

        const controls = await page.evaluate(() => [...document.querySelectorAll('button, input')]
          .filter((el) => el.getClientRects().length && !el.disabled).map((el) => el.id));
        const a11y = await accessibilityProblems(page);
        assert.deepEqual(a11y.found, [], 'no serious or critical accessibility finding');
        assert.deepEqual(a11y.checked, controls.length ? ['button-name'] : [], 'the button names were checked');
        const round = await tabRound(page);
        assert.deepEqual(controls.filter((id) => !round.some((s) => s.id === id)), [], 'the keyboard reaches every control');
        const misplaced = round.slice(1).filter((s, i) => !drawnBefore(round[i], s)).map((s) => s.id);
        assert.deepEqual(misplaced, [], `focus moves as drawn: ${round.map((s) => s.id).join(' → ')}`);
        await clean();
      });
    }
  });
}

test('start failure line is photographed', async () => {
  const init = [() => { window.__script = { setup_state: [{ err: 'Windows klasörü bulunamadı: Sistem belirtilen yolu bulamıyor. (os error 3)' }] }; }, null];
  const { page, clean } = await openPage(env, { bridge: setupRecord(), init: [init] });
  await ready(page);
  await shot(page, 'tr-start-failure');
  await clean();
});
