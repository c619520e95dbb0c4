'use strict';

// Stand-in for the back-end so every screen can be looked at in an ordinary browser: the page
// uses it only when the host has given it no bridge. `?state=` picks the situation, `?lang=`
// the language.
function previewBridge() {
  const SITE_URL = 'https://korvena.example/';
  const PREVIEW_DIR = 'C:\\Users\\Kullanıcı\\AppData\\Local\\Korvena Reza';
  const STATES = ['fresh', 'upgrade', 'same', 'newer', 'uninstall', 'running', 'error', 'passive'];
  const INSTALL_STEPS = ['prepare', 'files', 'files', 'files', 'registry', 'shortcuts'];
  const UNINSTALL_STEPS = ['shortcuts', 'files', 'registry'];
  const INSTALLED = { upgrade: '0.8.0', same: '0.9.0', newer: '1.2.0' };
  const query = new URLSearchParams(location.search);
  const shown = STATES.includes(query.get('state')) ? query.get('state') : 'fresh';
  const lang = query.get('lang') || 'tr';
  const handlers = {};
  // Our own product's texts, as its payload carries them (product/korvena-texts.json).
  const OWN_TEXTS = {
    tr: {
      tagline: 'Stoğunuz her an göz önünde.',
      fact1: 'Ücretsiz',
      fact2: 'Hesap gerekmez',
      fact3: 'İnternetsiz çalışır',
      fact4: 'Veriler sizde kalır',
      dataHint: 'Tüm ürünler, stok hareketleri, kategoriler, ayarlar ve otomatik yedekler kalıcı olarak silinir. Geri alınamaz.',
      support: 'destek@korvena.example',
      siteLabel: 'korvena.example',
    },
    en: {
      tagline: 'Your stock, always in view.',
      fact1: 'Free',
      fact2: 'No account',
      fact3: 'Works offline',
      fact4: 'Your data stays on this PC',
      dataHint: "All products, stock movements, categories, settings and automatic backups are permanently deleted. This can't be undone.",
      support: 'destek@korvena.example',
      siteLabel: 'korvena.example',
    },
  };
  let runningShown = false;

  const job = (steps) => new Promise((resolve, reject) => {
    let i = 0;
    const tick = () => {
      const value = i / 30;
      const step = steps[Math.min(Math.floor(value * steps.length), steps.length - 1)];
      if (handlers.progress) handlers.progress({ step, value });
      if (i++ < 30) setTimeout(tick, 40);
      else if (shown === 'error') {
        const file = `${PREVIEW_DIR}\\korvena-zari.exe`;
        reject({ code: 'FAILED', message: `${file} yazılamadı (Erişim engellendi. (os error 5)).`, texts: {
          tr: `${file} yazılamadı (Erişim engellendi. (os error 5)).`,
          en: `Could not write ${file} (Access is denied. (os error 5)).`,
        } });
      } else resolve(null);
    };
    tick();
  });

  return {
    invoke(cmd, args) {
      switch (cmd) {
        case 'setup_state': {
          const version = INSTALLED[shown];
          return Promise.resolve({
            mode: shown === 'uninstall' ? 'uninstall' : 'install',
            passive: shown === 'passive',
            update: shown === 'passive',
            restart: shown === 'passive',
            lang,
            demo: true,
            product: {
              name: 'Korvena Reza', nameEn: 'Korvena Dazed', version: '0.9.0', size: 7513600, url: SITE_URL, texts: OWN_TEXTS,
            },
            installed: version ? { dir: PREVIEW_DIR, version } : null,
            relation: version ? shown : 'fresh',
            dir: PREVIEW_DIR,
            desktop: true,
          });
        }
        case 'install':
        case 'uninstall':
          if (shown === 'running' && !(args && args.closeApp) && !runningShown) {
            runningShown = true;
            return Promise.reject({ code: 'APP_RUNNING', message: '' });
          }
          return job(cmd === 'install' ? INSTALL_STEPS : UNINSTALL_STEPS);
        case 'pick_dir':
          return Promise.resolve('D:\\Uygulamalar\\Korvena Reza');
        default:
          return Promise.resolve(null);
      }
    },
    listen(event, fn) { handlers[event] = fn; },
    minimize() {},
  };
}
