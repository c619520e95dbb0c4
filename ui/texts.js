'use strict';

// The page's words, one table per language, with what goes with each language: the number
// format of the footer's size, and the order the language button steps through. The first
// language is the one a setup record without a known language gets. Plain texts fill the
// elements that name their key (data-t, data-t-label); functions take their fill-ins. The
// product is not named here: "{name}" stands for its name, and its own texts (tagline, facts,
// data hint, support address, site label) come with it, in the setup record (textsFor).

// A proper name in the accusative, as Turkish writes it: an apostrophe, then -ı, -i, -u or -ü
// after the name's last vowel, with a buffer "y" when the name ends in a vowel ("Reza'yı",
// "Stok'u"). Global so that the tests can try it on other names.
function turkishAccusative(name) {
  const SUFFIX = { a: 'ı', â: 'ı', ı: 'ı', o: 'u', u: 'u', û: 'u', e: 'i', i: 'i', î: 'i', ö: 'ü', ü: 'ü' };
  const letters = [...name.toLocaleLowerCase('tr')].filter((c) => /\p{L}/u.test(c));
  const lastVowel = letters.findLast((c) => Object.hasOwn(SUFFIX, c));
  // A name without a vowel is read letter by letter, and most letter names end in "e".
  if (!lastVowel) return `${name}'yi`;
  const buffer = Object.hasOwn(SUFFIX, letters.at(-1)) ? 'y' : '';
  return `${name}'${buffer}${SUFFIX[lastVowel]}`;
}

const LANGUAGES = ['tr', 'en'];

const NUMBER_LOCALE = { tr: 'tr-TR', en: 'en-US' };

// What the page says of a product that gives no texts of its own, in every language: its
// name and no claims (the product's own texts replace these, see textsFor).
const UNCLAIMED = { name: '{name}', tagline: '', fact1: '', fact2: '', fact3: '', fact4: '' };

const TEXTS = (() => {
  return {
    tr: {
      docTitle: '{name} Zavivedi',
      barTitle: '{name} · Kurulum',
      barTitleUn: '{name} · Kaldırma',
      minimize: 'Simge durumuna küçült',
      close: 'Kapat',
      ...UNCLAIMED,
      install: 'Kur',
      update: 'Güncelle',
      reinstall: 'Yeniden kur',
      installAnyway: 'Yine de kur',
      open: 'Aç',
      upgradeSub: 'Yeni sürüm hazır. Verileriniz ve ayarlarınız olduğu gibi kalır.',
      sameSub: 'Bu sürüm bu bilgisayarda zaten kurulu.',
      newerSub: (v) => `Bu bilgisayarda daha yeni bir sürüm (${v}) kurulu.`,
      options: 'Kurulum seçenekleri',
      back: 'Geri',
      location: 'Kurulum yeri',
      change: 'Değiştir',
      dirHint: 'Yönetici izni gerekmez; yalnızca sizin hesabınız için kurulur.',
      dirHintUpgrade: 'Mevcut kurulumun üzerine güncellenir.',
      desktop: 'Masaüstüne kısayol ekle',
      startMenu: 'Başlat menüsüne her zaman eklenir.',
      runTitle: '{name} şu an açık',
      runSub: 'Devam etmek için uygulama kapatılacak. Verileriniz kayıtlı; hiçbir şey kaybolmaz.',
      closeGo: 'Kapat ve devam et',
      cancel: 'Vazgeç',
      installing: 'Kuruluyor…',
      updating: 'Güncelleniyor…',
      uninstalling: 'Kaldırılıyor…',
      doneTitle: '{name} hazır',
      doneUpdated: '{name} güncellendi',
      doneSub: (desktop) => desktop
        ? 'Başlat menüsünden ve masaüstünden açabilirsiniz.'
        : 'Başlat menüsünden açabilirsiniz.',
      doneSubUpdate: (v) => `Sürüm ${v} kuruldu. Verileriniz yerinde.`,
      openApp: (name) => `${turkishAccusative(name)} aç`,
      errTitle: 'Kurulum tamamlanamadı',
      errTitleUn: 'Kaldırma tamamlanamadı',
      errSub: (support) => (support
        ? `Tekrar deneyin. Sorun sürerse ${support} adresine yazın.`
        : 'Tekrar deneyin. Sorun sürerse uygulamanın yayıncısına başvurun.'),
      retry: 'Tekrar dene',
      unTitle: '{name} kaldırılsın mı?',
      uSub: 'Uygulama ve kısayolları bu bilgisayardan kaldırılır.',
      removeData: 'Verilerimi de sil',
      keepHint: 'Silmezseniz verileriniz saklanır; yeniden kurduğunuzda kaldığınız yerden devam edersiniz.',
      dataHint: 'Uygulamanın bu bilgisayardaki tüm verileri kalıcı olarak silinir. Geri alınamaz.',
      uninstall: 'Kaldır',
      uninstallData: 'Kaldır ve verileri sil',
      unDone: '{name} kaldırıldı',
      unDoneSub: (removed) => removed
        ? 'Uygulama ve verileri silindi. Kullandığınız için teşekkürler.'
        : 'Verileriniz bu bilgisayarda saklandı. Kullandığınız için teşekkürler.',
      miniUpdating: '{name} güncelleniyor',
      miniFailed: 'Güncelleme tamamlanamadı',
      version: 'Sürüm',
      demo: 'gösterim',
      steps: {
        prepare: 'Hazırlanıyor',
        closing: '{name} kapatılıyor',
        files: 'Dosyalar kopyalanıyor',
        shortcuts: 'Kısayollar oluşturuluyor',
        registry: 'Son dokunuşlar',
        data: 'Veriler siliniyor',
        done: 'Tamamlandı',
      },
      unsteps: {
        files: 'Dosyalar siliniyor',
        shortcuts: 'Kısayollar kaldırılıyor',
        registry: 'Kayıtlar temizleniyor',
      },
    },
    en: {
      docTitle: '{name} Setup',
      barTitle: '{name} · Setup',
      barTitleUn: '{name} · Uninstall',
      minimize: 'Minimize',
      close: 'Close',
      ...UNCLAIMED,
      install: 'Install',
      update: 'Update',
      reinstall: 'Reinstall',
      installAnyway: 'Install anyway',
      open: 'Open',
      upgradeSub: 'A new version is ready. Your data and settings stay as they are.',
      sameSub: 'This version is already installed on this PC.',
      newerSub: (v) => `A newer version (${v}) is installed on this PC.`,
      options: 'Install options',
      back: 'Back',
      location: 'Install location',
      change: 'Change',
      dirHint: 'No administrator rights needed; installs for your account only.',
      dirHintUpgrade: 'Updates the existing installation in place.',
      desktop: 'Add a desktop shortcut',
      startMenu: 'Always added to the Start menu.',
      runTitle: '{name} is open',
      runSub: 'The app will be closed to continue. Your data is saved; nothing will be lost.',
      closeGo: 'Close and continue',
      cancel: 'Cancel',
      installing: 'Installing…',
      updating: 'Updating…',
      uninstalling: 'Uninstalling…',
      doneTitle: '{name} is ready',
      doneUpdated: '{name} is updated',
      doneSub: (desktop) => desktop
        ? 'Open it from the Start menu or your desktop.'
        : 'Open it from the Start menu.',
      doneSubUpdate: (v) => `Version ${v} is installed. Your data is in place.`,
      openApp: (name) => `Open ${name}`,
      errTitle: "Setup couldn't finish",
      errTitleUn: "Uninstall couldn't finish",
      errSub: (support) => (support
        ? `Please try again. If it keeps happening, write to ${support}.`
        : "Please try again. If it keeps happening, contact the app's publisher."),
      retry: 'Try again',
      unTitle: 'Uninstall {name}?',
      uSub: 'The app and its shortcuts will be removed from this PC.',
      removeData: 'Also delete my data',
      keepHint: 'If you keep it, your data stays; reinstall any time and pick up where you left off.',
      dataHint: "All of the app's data on this PC is permanently deleted. This can't be undone.",
      uninstall: 'Uninstall',
      uninstallData: 'Uninstall and delete data',
      unDone: '{name} is uninstalled',
      unDoneSub: (removed) => removed
        ? 'The app and its data were removed. Thanks for using it.'
        : 'Your data is kept on this PC. Thanks for using it.',
      miniUpdating: 'Updating {name}',
      miniFailed: "Update couldn't finish",
      version: 'Version',
      demo: 'demo',
      steps: {
        prepare: 'Preparing',
        closing: 'Closing {name}',
        files: 'Copying files',
        shortcuts: 'Creating shortcuts',
        registry: 'Finishing up',
        data: 'Deleting data',
        done: 'Done',
      },
      unsteps: {
        files: 'Deleting files',
        shortcuts: 'Removing shortcuts',
        registry: 'Cleaning up',
      },
    },
  };
})();

// The setup record's member that holds the product's name in each language; a language
// without one of its own takes the English name.
const PRODUCT_NAME = { tr: 'name', en: 'nameEn' };
// The product's own texts that replace a neutral one of the table; `support` and `siteLabel`
// are filled in below.
const PRODUCT_TEXTS = ['tagline', 'fact1', 'fact2', 'fact3', 'fact4', 'dataHint'];

// The table of a language for the product inside this setup: its name wherever a text names
// it, and its own texts where it gives them. Without them the page makes no claims about it:
// no tagline, no facts, a neutral data hint, its publisher instead of a support address, and
// its web page's host as the site label.
function textsFor(lang, product) {
  const name = product[PRODUCT_NAME[lang] ?? PRODUCT_NAME.en] || product.name;
  // A language the product's texts lack takes English's, then Turkish's.
  const texts = product.texts || {};
  const own = texts[lang] || texts.en || texts.tr || {};
  // A function as the replacement, so that "$&" in a name stays as it is.
  const fill = (text) => (typeof text === 'string' ? text.replaceAll('{name}', () => name) : text);
  const table = {};
  for (const [key, text] of Object.entries(TEXTS[lang])) {
    table[key] = text && typeof text === 'object'
      ? Object.fromEntries(Object.entries(text).map(([step, words]) => [step, fill(words)]))
      : fill(text);
  }
  for (const key of PRODUCT_TEXTS) if (typeof own[key] === 'string') table[key] = own[key];
  table.errSub = TEXTS[lang].errSub(own.support);
  table.siteLabel = typeof own.siteLabel === 'string' ? own.siteLabel : hostOf(product.url);
  return table;
}

function hostOf(url) {
  try { return new URL(url).host || String(url); } catch { return String(url ?? ''); }
}

// A language this page has a table for, or the first one.
function knownLanguage(code) {
  return LANGUAGES.includes(code) ? code : LANGUAGES[0];
}

// The language the language button switches to.
function nextLanguage(code) {
  return LANGUAGES[(LANGUAGES.indexOf(code) + 1) % LANGUAGES.length];
}
