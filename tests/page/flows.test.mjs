// Flows of the page: jobs, minimum display times, failures, running application, uninstall,
// language switching, keys and the start sequence. Cases that need control over answers use
// the scripted test bridge; the others run on the preview imitation.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  environment, openPage, setupRecord, screen, text, visible, calls, waitScreen,
} from './harness.mjs';

const env = environment({ before, after });

const jobCalls = async (page, cmd) => (await calls(page)).filter((c) => c.cmd === cmd).map((c) => c.args);

// Milliseconds from clicking `id` until `name` becomes the shown screen, measured in the page.
const timeToScreen = (page, id, name) => page.evaluate(([i, n]) => new Promise((resolve) => {
  const target = document.querySelector(`section[data-screen="${n}"]`);
  let t0 = 0;
  new MutationObserver((_, obs) => {
    if (target.classList.contains('on')) { obs.disconnect(); resolve(performance.now() - t0); }
  }).observe(target, { attributes: true, attributeFilter: ['class'] });
  t0 = performance.now();
  document.getElementById(i).click();
}), [id, name]);

async function ready(page) {
  await page.waitForFunction(() => window.__calls.some((c) => c.cmd === 'ready'));
}

describe('install jobs', () => {
  // `record`: the record's desktop flag, which the switch starts from; `flip`: the user turns it
  // over on the options screen; `desktop`: what the install is asked for.
  const cases = [
    { name: 'fresh install', rel: 'fresh', installed: null, record: true, flip: false, desktop: true, title: 'Korvena Reza hazır', sub: 'Başlat menüsünden ve masaüstünden açabilirsiniz.' },
    { name: 'fresh install without desktop shortcut', rel: 'fresh', installed: null, record: true, flip: true, desktop: false, title: 'Korvena Reza hazır', sub: 'Başlat menüsünden açabilirsiniz.' },
    { name: 'update', rel: 'upgrade', installed: { dir: 'C:\\Eski', version: '1.3.0' }, record: true, flip: false, desktop: true, title: 'Korvena Reza güncellendi', sub: 'Sürüm 1.4.0 kuruldu. Verileriniz yerinde.' },
    { name: 'update after the desktop shortcut was deleted', rel: 'upgrade', installed: { dir: 'C:\\Eski', version: '1.3.0' }, record: false, flip: false, desktop: false, title: 'Korvena Reza güncellendi', sub: 'Sürüm 1.4.0 kuruldu. Verileriniz yerinde.' },
  ];
  for (const c of cases) {
    test(`${c.name}: a 100 ms job keeps the progress screen up at least 1400 + 450 ms`, async () => {
      const { page, clean } = await openPage(env, { bridge: setupRecord({ relation: c.rel, installed: c.installed, desktop: c.record }) });
      await ready(page);
      assert.equal(await page.isChecked('#desktop'), c.record, 'the switch starts from the record');
      let start = 'go';
      if (c.flip) {
        await page.click('#opts');
        await page.click('.card.toggle');
        start = 'go2';
      }
      await page.evaluate(() => { window.__script.install = [{ ok: null, delay: 100 }]; });
      const progressSeen = page.waitForFunction(() => document.querySelector('section.on')?.dataset.screen === 'progress');
      const elapsed = await timeToScreen(page, start, 'done');
      await progressSeen;
      assert.ok(elapsed >= 1845, `done after ${elapsed} ms`);
      assert.deepEqual(await jobCalls(page, 'install'), [{ dir: 'C:\\Users\\Ayşe\\AppData\\Local\\Korvena Reza', desktop: c.desktop, closeApp: false }]);
      assert.equal(await text(page, 'dTitle'), c.title);
      assert.equal(await text(page, 'dSub'), c.sub);
      await page.waitForFunction(() => document.getElementById('pPct').textContent === '100%');
      await page.waitForFunction(() => document.activeElement?.id === 'open');
      await page.keyboard.press('Enter');
      assert.equal((await calls(page)).at(-1).cmd, 'launch');
      await clean();
    });
  }

  const passive = [
    { restart: true, ends: 'launch' },
    { restart: false, ends: 'quit' },
  ];
  for (const p of passive) {
    test(`passive run with restart=${p.restart}: ${p.ends} not before 600 + 450 ms`, async () => {
      const init = [[() => { window.__script = {}; }, null]];
      const { page, clean } = await openPage(env, {
        viewport: { width: 440, height: 172 },
        init,
        bridge: setupRecord({ passive: true, update: true, restart: p.restart, desktop: false, relation: 'upgrade', installed: { dir: 'C:\\K', version: '1.0' } }),
      });
      await page.waitForFunction(() => window.__calls.some((c) => c.cmd === 'install'));
      await page.evaluate(() => { window.__settle('install', { ok: null }); });
      await page.waitForFunction((cmd) => window.__calls.some((c) => c.cmd === cmd), p.ends);
      const all = await calls(page);
      const install = all.find((c) => c.cmd === 'install');
      const end = all.find((c) => c.cmd === p.ends);
      assert.deepEqual(install.args, { dir: 'C:\\Users\\Ayşe\\AppData\\Local\\Korvena Reza', desktop: false, closeApp: true });
      assert.ok(end.at - install.at >= 1045, `${p.ends} after ${end.at - install.at} ms`);
      // the job was already running when the window was asked to appear
      assert.ok(all.findIndex((c) => c.cmd === 'install') < all.findIndex((c) => c.cmd === 'ready'));
      assert.equal(await screen(page), 'passive');
      await clean();
    });
  }

  test('passive failure shows the error block with the message as text and only a close button', async () => {
    const { page, clean } = await openPage(env, {
      viewport: { width: 440, height: 172 },
      bridge: setupRecord({ passive: true, lang: 'en' }),
    });
    await ready(page);
    await page.evaluate(() => window.__settle('install', { err: { code: 'FAILED', message: 'C:\\K\\korvena-zari.exe <i>kilitli</i>' } }));
    await page.waitForFunction(() => !document.getElementById('mErr').hidden);
    assert.equal(await text(page, 'mTitle'), "Update couldn't finish");
    assert.equal(await text(page, 'mStep'), 'Please try again. If it keeps happening, write to destek@korvena.example.');
    assert.equal(await text(page, 'mDetail'), 'C:\\K\\korvena-zari.exe <i>kilitli</i>');
    assert.equal(await page.$('#mDetail i'), null);
    assert.equal(await page.evaluate(() => document.getElementById('mini').classList.contains('mini-failed')), true);
    assert.equal(await visible(page, 'mBar'), false);
    await page.click('#mClose');
    assert.equal((await calls(page)).at(-1).cmd, 'quit');
    await clean();
  });

  test('an immediate failure shows the error screen at once, without the minimum time', async () => {
    const { page, clean } = await openPage(env, { clock: true, bridge: setupRecord() });
    await page.clock.runFor(100);
    await page.evaluate(() => { window.__script.install = [{ err: { code: 'FAILED', message: 'D:\\x <b>yazılamadı</b>' } }]; });
    await page.evaluate(() => document.getElementById('go').click());
    await page.clock.runFor(5);
    assert.equal(await screen(page), 'error');
    assert.equal(await text(page, 'eTitle'), 'Kurulum tamamlanamadı');
    assert.equal(await text(page, 'eDetail'), 'D:\\x <b>yazılamadı</b>');
    assert.equal(await page.$('#eDetail b'), null);
    await clean();
  });

  test('rejections without code or message: FAILED and the value as text', async () => {
    const { page, clean } = await openPage(env, { bridge: setupRecord() });
    await ready(page);
    await page.evaluate(() => { window.__script.install = [{ err: 'düz metin hatası' }, { err: { code: 'FAILED' } }]; });
    await page.click('#go');
    await waitScreen(page, 'error');
    assert.equal(await text(page, 'eDetail'), 'düz metin hatası');
    await page.click('#retry');
    await page.waitForFunction(() => document.getElementById('eDetail').textContent !== 'düz metin hatası');
    assert.equal(await text(page, 'eDetail'), '{"code":"FAILED"}');
    await clean();
  });
});

describe('running application and retry', () => {
  test('install: APP_RUNNING → close and continue with the flag; a failure after it retries with the flag', async () => {
    const { page, clean } = await openPage(env, { bridge: setupRecord() });
    await ready(page);
    await page.evaluate(() => {
      window.__script.install = [
        { err: { code: 'APP_RUNNING', message: '' } },
        { err: { code: 'FAILED', message: 'Uygulama kapatılamadı.' } },
        { ok: null },
      ];
    });
    await page.click('#go');
    await waitScreen(page, 'running');
    assert.equal(await text(page, 'closeGo'), 'Kapat ve devam et');
    await page.click('#closeGo');
    await waitScreen(page, 'error');
    assert.equal(await text(page, 'eDetail'), 'Uygulama kapatılamadı.');
    await page.click('#retry');
    await waitScreen(page, 'progress');
    await waitScreen(page, 'done');
    assert.deepEqual((await jobCalls(page, 'install')).map((a) => a.closeApp), [false, true, true]);
    await clean();
  });

  const back = [
    { name: 'from the options screen, cancel returns to welcome', setup: {}, via: ['#opts', '#go2'], cancel: 'click', to: 'welcome' },
    { name: 'Escape on running returns to welcome', setup: {}, via: ['#go'], cancel: 'Escape', to: 'welcome' },
    { name: 'uninstall mode returns to the uninstall screen', setup: { mode: 'uninstall' }, via: ['#unGo'], cancel: 'click', to: 'uninstall' },
  ];
  for (const b of back) {
    test(b.name, async () => {
      const { page, clean } = await openPage(env, { bridge: setupRecord(b.setup) });
      await ready(page);
      await page.evaluate(() => { window.__script.install = [{ err: { code: 'APP_RUNNING', message: '' } }]; window.__script.uninstall = window.__script.install; });
      for (const sel of b.via) await page.click(sel);
      await waitScreen(page, 'running');
      if (b.cancel === 'click') await page.click('#runBack'); else await page.keyboard.press('Escape');
      assert.equal(await screen(page), b.to);
      await clean();
    });
  }

  test('preview state=running: first job asks, second runs through to done', async () => {
    const { page, clean } = await openPage(env, { query: '?state=running&lang=en' });
    await page.waitForSelector('section.on');
    await page.click('#go');
    await waitScreen(page, 'running');
    assert.equal(await page.locator('section.on h2').textContent(), 'Korvena Dazed is open');
    await page.click('#closeGo');
    await waitScreen(page, 'done');
    assert.equal(await text(page, 'dTitle'), 'Korvena Dazed is ready');
    await clean();
  });

  test('preview state=error: preview message on the error screen, retry fails again', async () => {
    const { page, clean } = await openPage(env, { query: '?state=error' });
    await page.waitForSelector('section.on');
    await page.click('#go');
    await waitScreen(page, 'error');
    assert.equal(await text(page, 'eDetail'), 'C:\\Users\\Kullanıcı\\AppData\\Local\\Korvena Reza\\korvena-zari.exe yazılamadı (Erişim engellendi. (os error 5)).');
    await page.click('#retry');
    await waitScreen(page, 'progress');
    await waitScreen(page, 'error');
    await clean();
  });
});

describe('uninstall', () => {
  test('the data box switches hint, button text and danger style; the job gets removeData', async () => {
    // no transitions, so the computed colour is the final one
    const { page, clean } = await openPage(env, { bridge: setupRecord({ mode: 'uninstall' }), reducedMotion: 'reduce' });
    await ready(page);
    const look = () => page.evaluate(() => ({
      hint: document.getElementById('dataHint').textContent,
      button: document.getElementById('unGo').textContent,
      bg: getComputedStyle(document.getElementById('unGo')).backgroundColor,
    }));
    assert.deepEqual(await look(), {
      hint: 'Silmezseniz verileriniz saklanır; yeniden kurduğunuzda kaldığınız yerden devam edersiniz.',
      button: 'Kaldır',
      bg: 'rgb(255, 255, 255)',
    });
    await page.click('#removeCard');
    assert.deepEqual(await look(), {
      hint: 'Tüm ürünler, stok hareketleri, kategoriler, ayarlar ve otomatik yedekler kalıcı olarak silinir. Geri alınamaz.',
      button: 'Kaldır ve verileri sil',
      bg: 'rgb(225, 29, 72)',
    });
    await page.evaluate(() => { window.__script.uninstall = [{ ok: null }]; });
    await page.click('#unGo');
    await waitScreen(page, 'progress');
    assert.equal(await text(page, 'pTitle'), 'Kaldırılıyor…');
    await waitScreen(page, 'done');
    assert.deepEqual(await jobCalls(page, 'uninstall'), [{ removeData: true, closeApp: false }]);
    assert.equal(await text(page, 'dTitle'), 'Korvena Reza kaldırıldı');
    assert.equal(await text(page, 'dSub'), 'Uygulama ve verileri silindi. Kullandığınız için teşekkürler.');
    assert.equal(await visible(page, 'open'), false);
    await page.waitForTimeout(120);
    assert.notEqual(await page.evaluate(() => document.activeElement?.id), 'open');
    await page.click('#finish');
    assert.equal((await calls(page)).at(-1).cmd, 'quit');
    await clean();
  });

  test('keeping the data: done text says it is kept; error title is the uninstall one', async () => {
    const { page, clean } = await openPage(env, { bridge: setupRecord({ mode: 'uninstall', lang: 'en' }) });
    await ready(page);
    await page.evaluate(() => { window.__script.uninstall = [{ err: { code: 'FAILED', message: 'x' } }, { ok: null }]; });
    await page.click('#unGo');
    await waitScreen(page, 'error');
    assert.equal(await text(page, 'eTitle'), "Uninstall couldn't finish");
    await page.click('#retry');
    await waitScreen(page, 'done');
    assert.equal(await text(page, 'dSub'), 'Your data is kept on this PC. Thanks for using it.');
    assert.deepEqual((await jobCalls(page, 'uninstall')).map((a) => a.removeData), [false, false]);
    await clean();
  });
});

describe('welcome and options', () => {
  test('relation "same": Open launches; "newer": Close quits and Install anyway installs', async () => {
    for (const [rel, version, expectCmd] of [['same', '1.4.0', 'launch'], ['newer', '2.0.0', 'quit']]) {
      const { page, clean } = await openPage(env, { bridge: setupRecord({ relation: rel, installed: { dir: 'C:\\K', version } }) });
      await ready(page);
      await page.click('#go');
      assert.equal((await calls(page)).at(-1).cmd, expectCmd);
      assert.equal(await screen(page), 'welcome');
      await page.evaluate(() => { window.__script.install = [{ ok: null }]; });
      await page.click('#alt');
      assert.equal(await screen(page), 'progress');
      await clean();
    }
  });

  test('upgrade with a missing installed version: badge "? → 1.4.0"; options hide the change button', async () => {
    const { page, clean } = await openPage(env, { bridge: setupRecord({ relation: 'upgrade', installed: { dir: 'C:\\K', version: null } }) });
    await ready(page);
    assert.equal(await text(page, 'relBadge'), '? → 1.4.0');
    await page.click('#opts');
    assert.equal(await visible(page, 'change'), false);
    assert.equal(await text(page, 'dirHint'), 'Mevcut kurulumun üzerine güncellenir.');
    assert.equal(await text(page, 'go2'), 'Güncelle');
    await page.keyboard.press('Escape');
    assert.equal(await screen(page), 'welcome');
    await clean();
  });

  test('folder change: new folder, cancel (null or empty) keeps it, rejection shown until the next try', async () => {
    const { page, clean } = await openPage(env, { bridge: setupRecord() });
    await ready(page);
    await page.click('#opts');
    assert.equal(await text(page, 'dirHint'), 'Yönetici izni gerekmez; yalnızca sizin hesabınız için kurulur.');
    const pick = async (outcome) => {
      await page.evaluate((o) => { window.__script.pick_dir = [o]; }, outcome);
      await page.click('#change');
      await page.waitForTimeout(30);
    };
    await pick({ ok: 'E:\\Programlar\\Korvena <Reza>' });
    assert.equal(await text(page, 'dirText'), 'E:\\Programlar\\Korvena <Reza>');
    assert.equal(await page.getAttribute('#dirText', 'title'), 'E:\\Programlar\\Korvena <Reza>');
    await pick({ ok: null });
    await pick({ ok: '' });
    assert.equal(await text(page, 'dirText'), 'E:\\Programlar\\Korvena <Reza>');
    assert.equal(await visible(page, 'dirErr'), false);
    await pick({ err: 'E:\\Salt okunur klasöre yazılamıyor.' });
    assert.equal(await visible(page, 'dirErr'), true);
    assert.equal(await text(page, 'dirErr'), 'E:\\Salt okunur klasöre yazılamıyor.');
    await pick({ err: { message: 'nesne hatası' } });
    assert.equal(await text(page, 'dirErr'), 'nesne hatası');
    await pick({ ok: null });
    assert.equal(await visible(page, 'dirErr'), false);
    const args = await jobCalls(page, 'pick_dir');
    assert.equal(args[0].current, 'C:\\Users\\Ayşe\\AppData\\Local\\Korvena Reza');
    assert.equal(args[1].current, 'E:\\Programlar\\Korvena <Reza>');
    await page.evaluate(() => { window.__script.install = [{ ok: null }]; });
    await page.click('#go2');
    assert.equal((await jobCalls(page, 'install'))[0].dir, 'E:\\Programlar\\Korvena <Reza>');
    await clean();
  });

  test('a long folder keeps its end visible and cuts its beginning', async () => {
    const dir = 'C:\\Users\\Çok Uzun Bir Kullanıcı Adı\\AppData\\Local\\Programs\\Bir Alt Klasör\\Bir Başkası\\Korvena Reza';
    const { page, clean } = await openPage(env, { bridge: setupRecord({ dir }) });
    await ready(page);
    await page.click('#opts');
    const box = await page.evaluate(() => {
      const outer = document.getElementById('dirText').getBoundingClientRect();
      const inner = document.getElementById('dirPath').getBoundingClientRect();
      return { outerL: outer.left, outerR: outer.right, innerL: inner.left, innerR: inner.right };
    });
    assert.ok(box.innerL < box.outerL, 'the beginning is cut');
    assert.ok(Math.abs(box.innerR - box.outerR) < 1, 'the end is at the right edge');
    await clean();
  });
});

describe('language switching', () => {
  test('Turkish: a suffix after a name follows its last vowel, with "y" after a final vowel', async () => {
    const { page, clean } = await openPage(env, { bridge: setupRecord() });
    await ready(page);
    assert.equal(await text(page, 'open'), "Korvena Reza'yı aç");
    const names = {
      'Korvena Reza': "Korvena Reza'yı", Zari: "Zari'yi", Ordu: "Ordu'yu", 'Ütü': "Ütü'yü",
      Kitap: "Kitap'ı", Defter: "Defter'i", Stok: "Stok'u", 'Göz': "Göz'ü", 'Kâğıt': "Kâğıt'ı",
      // capitals follow Turkish case: I is the dotless ı, İ the dotted i
      ISPARTA: "ISPARTA'yı", 'İZMİR': "İZMİR'i", KDV: "KDV'yi",
    };
    const got = await page.evaluate((list) => Object.fromEntries(list.map((n) => [n, turkishAccusative(n)])), Object.keys(names));
    assert.deepEqual(got, names);
    await clean();
  });

  test('done screen: title, text, open label and size format follow the language', async () => {
    const { page, clean } = await openPage(env, { bridge: setupRecord({ relation: 'upgrade', installed: { dir: 'C:\\K', version: '1.3.0' } }) });
    await ready(page);
    await page.evaluate(() => { window.__script.install = [{ ok: null }]; });
    await page.click('#go');
    await waitScreen(page, 'done');
    assert.equal(await text(page, 'meta'), 'Sürüm 1.4.0 · 7,2 MB');
    await page.click('#lang');
    assert.deepEqual(
      await Promise.all(['dTitle', 'dSub', 'open', 'meta', 'lang', 'finish'].map((id) => text(page, id))),
      ['Korvena Dazed is updated', 'Version 1.4.0 is installed. Your data is in place.', 'Open Korvena Dazed', 'Version 1.4.0 · 7.2 MB', 'TR', 'Close'],
    );
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
    await page.click('#lang');
    assert.equal(await text(page, 'dTitle'), 'Korvena Reza güncellendi');
    await clean();
  });

  test('error screen keeps the back-end text; running screen changes its texts', async () => {
    const { page, clean } = await openPage(env, { bridge: setupRecord() });
    await ready(page);
    await page.evaluate(() => { window.__script.install = [{ err: { code: 'FAILED', message: 'C:\\K silinemedi (Erişim engellendi. (os error 5)).' } }, { err: { code: 'APP_RUNNING', message: '' } }]; });
    await page.click('#go');
    await waitScreen(page, 'error');
    await page.click('#lang');
    assert.equal(await text(page, 'eTitle'), "Setup couldn't finish");
    assert.equal(await text(page, 'retry'), 'Try again');
    assert.equal(await text(page, 'eDetail'), 'C:\\K silinemedi (Erişim engellendi. (os error 5)).');
    await page.click('#retry');
    await waitScreen(page, 'running');
    assert.equal(await text(page, 'runSub'), 'The app will be closed to continue. Your data is saved; nothing will be lost.');
    await page.click('#lang');
    assert.equal(await text(page, 'runSub'), 'Devam etmek için uygulama kapatılacak. Verileriniz kayıtlı; hiçbir şey kaybolmaz.');
    assert.equal(await text(page, 'runBack'), 'Vazgeç');
    await clean();
  });
});

describe('keys and pointer', () => {
  test('during a job close and language are disabled, Escape and the close button do nothing', async () => {
    const { page, clean } = await openPage(env, { bridge: setupRecord() });
    await ready(page);
    await page.click('#go');
    await waitScreen(page, 'progress');
    assert.equal(await page.isDisabled('#close'), true);
    assert.equal(await page.isDisabled('#lang'), true);
    await page.evaluate(() => { document.getElementById('close').disabled = false; document.getElementById('close').click(); });
    await page.keyboard.press('Escape');
    assert.equal(await screen(page), 'progress');
    assert.equal((await calls(page)).some((c) => c.cmd === 'quit'), false);
    await page.evaluate(() => window.__settle('install', { ok: null }));
    await waitScreen(page, 'done');
    assert.equal(await page.isDisabled('#close'), false);
    assert.equal(await page.isDisabled('#lang'), false);
    await page.click('#close');
    assert.equal((await calls(page)).at(-1).cmd, 'quit');
    await clean();
  });

  test('Enter runs the primary button of the screen', async () => {
    const { page, clean } = await openPage(env, { query: '?state=fresh' });
    await page.waitForFunction(() => document.activeElement?.id === 'go');
    await page.keyboard.press('Enter');
    assert.equal(await screen(page), 'progress');
    await clean();
  });

  test('focus rings only after Tab, space or arrows, gone at the next pointer press', async () => {
    const { page, clean } = await openPage(env, { query: '?state=fresh' });
    await page.waitForFunction(() => document.activeElement?.id === 'go');
    const ring = () => page.evaluate(() => getComputedStyle(document.getElementById('site')).outlineStyle);
    for (const key of ['Tab', 'Space', 'ArrowDown', 'ArrowLeft']) {
      await page.mouse.click(5, 100);
      await page.focus('#site');
      assert.equal(await ring(), 'none', `before ${key}`);
      await page.keyboard.press(key);
      assert.equal(await page.evaluate(() => document.body.classList.contains('kbd')), true, key);
      await page.focus('#site');
      assert.equal(await ring(), 'solid', `ring after ${key}`);
    }
    await page.mouse.down();
    assert.equal(await page.evaluate(() => document.body.classList.contains('kbd')), false);
    await page.mouse.up();
    await clean();
  });

  test('F5, Ctrl+R and the context menu are suppressed', async () => {
    const { page, clean } = await openPage(env, { query: '?state=fresh' });
    await page.waitForSelector('section.on');
    await page.evaluate(() => {
      window.__marker = true;
      window.__seen = [];
      window.addEventListener('keydown', (e) => window.__seen.push([e.key, e.defaultPrevented]));
      window.addEventListener('contextmenu', (e) => window.__seen.push(['contextmenu', e.defaultPrevented]));
    });
    await page.keyboard.press('F5');
    await page.keyboard.press('Control+r');
    await page.keyboard.press('Control+Shift+R');
    await page.click('#wTitle', { button: 'right' });
    await page.waitForTimeout(200);
    assert.equal(await page.evaluate(() => window.__marker), true, 'no reload');
    const seen = await page.evaluate(() => window.__seen.filter(([k]) => k !== 'Control' && k !== 'Shift'));
    assert.deepEqual(seen, [['F5', true], ['r', true], ['R', true], ['contextmenu', true]]);
    await clean();
  });
});

describe('start sequence', () => {
  test('listener before setup_state; ready only after the fonts, including the Turkish faces', async () => {
    const { page, clean } = await openPage(env, { bridge: setupRecord(), });
    await ready(page);
    const order = (await calls(page)).map((c) => c.cmd);
    assert.deepEqual(order.slice(0, 3), ['listen:progress', 'setup_state', 'ready']);
    const fonts = await page.evaluate(() => window.__fontsAtReady);
    assert.equal(fonts.status, 'loaded');
    for (const face of ['Inter Tight 400 latin', 'Inter Tight 400 ext', 'Inter Tight 600 latin', 'JetBrains Mono 400 latin']) {
      assert.ok(fonts.loaded.includes(face), `${face} loaded before ready: ${fonts.loaded}`);
    }
    await clean();
  });

  test('a rejected setup_state replaces the page with the error line and still calls ready', async () => {
    const init = [() => { window.__script = { setup_state: [{ err: 'Windows klasörü bulunamadı: <b>Erişim engellendi.</b> (os error 5)' }] }; }, null];
    const { page, clean } = await openPage(env, { bridge: setupRecord(), init: [init] });
    await ready(page);
    const body = await page.evaluate(() => ({
      html: document.body.children.length,
      tag: document.body.firstElementChild.tagName,
      text: document.body.textContent,
      color: getComputedStyle(document.body.firstElementChild).color,
      padding: getComputedStyle(document.body.firstElementChild).padding,
      size: getComputedStyle(document.body.firstElementChild).fontSize,
    }));
    assert.deepEqual(body, {
      html: 1, tag: 'P', text: 'Windows klasörü bulunamadı: <b>Erişim engellendi.</b> (os error 5)',
      color: 'rgb(251, 113, 133)', padding: '24px', size: '13px',
    });
    await clean();
  });

  test('with reduced motion screens switch without the entrance animation', async () => {
    const { page, clean } = await openPage(env, { query: '?state=fresh', reducedMotion: 'reduce' });
    await page.waitForSelector('section.on');
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('section.on')).animationName), 'none');
    await clean();
  });
});
