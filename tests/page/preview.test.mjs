// The page without a host bridge: every preview state in both languages.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { environment, openPage, screen, text, visible } from './harness.mjs';

const env = environment({ before, after });

const T = {
  tr: {
    bar: 'Korvena Reza · Kurulum', barUn: 'Korvena Reza · Kaldırma', langBtn: 'EN', langName: 'Türkçe / English: EN',
    tagline: 'Stoğunuz her an göz önünde.',
    upgradeSub: 'Yeni sürüm hazır. Verileriniz ve ayarlarınız olduğu gibi kalır.',
    sameSub: 'Bu sürüm bu bilgisayarda zaten kurulu.',
    newerSub: 'Bu bilgisayarda daha yeni bir sürüm (1.2.0) kurulu.',
    install: 'Kur', update: 'Güncelle', open: 'Aç', close: 'Kapat', reinstall: 'Yeniden kur', installAnyway: 'Yine de kur',
    meta: 'Sürüm 0.9.0 · 7,2 MB · gösterim', metaUn: 'Sürüm 0.9.0 · gösterim',
    unTitle: 'Korvena Reza kaldırılsın mı?', uninstall: 'Kaldır',
    keepHint: 'Silmezseniz verileriniz saklanır; yeniden kurduğunuzda kaldığınız yerden devam edersiniz.',
    mini: 'Korvena Reza güncelleniyor', minimize: 'Simge durumuna küçült', name: 'Korvena Reza',
    facts: ['Ücretsiz', 'Hesap gerekmez', 'İnternetsiz çalışır', 'Veriler sizde kalır'],
  },
  en: {
    bar: 'Korvena Dazed · Setup', barUn: 'Korvena Dazed · Uninstall', langBtn: 'TR', langName: 'English / Türkçe: TR',
    tagline: 'Your stock, always in view.',
    upgradeSub: 'A new version is ready. Your data and settings stay as they are.',
    sameSub: 'This version is already installed on this PC.',
    newerSub: 'A newer version (1.2.0) is installed on this PC.',
    install: 'Install', update: 'Update', open: 'Open', close: 'Close', reinstall: 'Reinstall', installAnyway: 'Install anyway',
    meta: 'Version 0.9.0 · 7.2 MB · demo', metaUn: 'Version 0.9.0 · demo',
    unTitle: 'Uninstall Korvena Dazed?', uninstall: 'Uninstall',
    keepHint: "If you keep it, your data stays; reinstall any time and pick up where you left off.",
    mini: 'Updating Korvena Dazed', minimize: 'Minimize', name: 'Korvena Dazed',
    facts: ['Free', 'No account', 'Works offline', 'Your data stays on this PC'],
  },
};

// What each preview state shows on the welcome screen: [badge, sub, go, alt, facts, opts].
const WELCOME = {
  fresh: (t) => [null, t.tagline, t.install, null, true, true],
  upgrade: (t) => ['0.8.0 → 0.9.0', t.upgradeSub, t.update, null, false, true],
  same: (t) => [null, t.sameSub, t.open, t.reinstall, false, false],
  newer: (t) => [null, t.newerSub, t.close, t.installAnyway, false, false],
  running: (t) => [null, t.tagline, t.install, null, true, true],
  error: (t) => [null, t.tagline, t.install, null, true, true],
};

for (const lang of ['tr', 'en']) {
  const t = T[lang];
  describe(`preview, lang=${lang}`, () => {
    for (const [state, expect] of Object.entries(WELCOME)) {
      test(`state=${state}: welcome screen`, async () => {
        const { page, clean } = await openPage(env, { query: `?state=${state}&lang=${lang}` });
        await page.waitForSelector('section.on');
        const [badge, sub, go, alt, facts, opts] = expect(t);
        assert.equal(await screen(page), 'welcome');
        assert.equal(await page.evaluate(() => document.documentElement.lang), lang);
        assert.equal(await text(page, 'barTitle'), t.bar);
        assert.equal(await text(page, 'lang'), t.langBtn);
        // both languages by their own names, with the visible label in it for speech control
        assert.equal(await page.getAttribute('#lang', 'aria-label'), t.langName);
        assert.equal(await page.getAttribute('#min', 'aria-label'), t.minimize);
        assert.equal(await page.getAttribute('#close', 'aria-label'), t.close);
        assert.equal(await text(page, 'wTitle'), t.name);
        assert.equal(await visible(page, 'relBadge'), badge !== null);
        if (badge) assert.equal(await text(page, 'relBadge'), badge);
        assert.equal(await text(page, 'wSub'), sub);
        assert.equal(await text(page, 'go'), go);
        assert.equal(await visible(page, 'alt'), alt !== null);
        if (alt) assert.equal(await text(page, 'alt'), alt);
        assert.equal(await visible(page, 'facts'), facts);
        if (facts) assert.deepEqual(await page.$$eval('#facts li', (li) => li.map((l) => l.textContent.trim())), t.facts);
        assert.equal(await visible(page, 'opts'), opts);
        assert.equal(await text(page, 'meta'), t.meta);
        assert.equal(await text(page, 'site'), 'korvena.example');
        await clean();
      });
    }

    test('state=uninstall: uninstall screen, no size in the footer', async () => {
      const { page, clean } = await openPage(env, { query: `?state=uninstall&lang=${lang}` });
      await page.waitForSelector('section.on');
      assert.equal(await screen(page), 'uninstall');
      assert.equal(await text(page, 'barTitle'), t.barUn);
      assert.equal(await text(page, 'uTitle'), t.unTitle);
      assert.equal(await text(page, 'unGo'), t.uninstall);
      assert.equal(await text(page, 'dataHint'), t.keepHint);
      assert.equal(await page.isChecked('#removeData'), false);
      assert.equal(await text(page, 'meta'), t.metaUn);
      await clean();
    });

    test('state=passive: compact screen, job running at once, no bar or footer', async () => {
      const { page, clean } = await openPage(env, { query: `?state=passive&lang=${lang}`, viewport: { width: 440, height: 172 } });
      await page.waitForSelector('section.on');
      assert.equal(await screen(page), 'passive');
      assert.equal(await page.evaluate(() => document.body.classList.contains('passive')), true);
      assert.equal(await text(page, 'mTitle'), t.mini);
      for (const id of ['lang', 'close', 'meta']) assert.equal(await visible(page, id), false, id);
      // the preview job moves the bar without any click
      await page.waitForFunction(() => parseInt(document.getElementById('mPct').textContent, 10) > 0);
      await clean();
    });
  });
}

test('an unknown state falls back to fresh, no language to Turkish, a language the setup lacks to English', async () => {
  for (const [query, tagline] of [['?state=bogus', T.tr.tagline], ['?state=fresh&lang=xx', T.en.tagline]]) {
    const { page, clean } = await openPage(env, { query, allow: [/texts\/xx\.json/, /status of 404/] });
    await page.waitForSelector('section.on');
    assert.equal(await screen(page), 'welcome');
    assert.equal(await text(page, 'wSub'), tagline);
    await clean();
  }
});

test('the guard itself: an inline script or style attribute is a policy violation that fails a test', async () => {
  for (const inject of [
    () => { const s = document.createElement('script'); s.textContent = 'window.x = 1'; document.body.append(s); },
    () => { document.getElementById('go').setAttribute('style', 'color:red'); },
  ]) {
    const { page, clean } = await openPage(env, { query: '?state=fresh' });
    await page.waitForSelector('section.on');
    await page.evaluate(inject);
    await page.waitForTimeout(100);
    await assert.rejects(clean(), /CSP violation|Content Security Policy/);
  }
});
