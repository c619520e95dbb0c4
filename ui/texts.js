'use strict';

// The page's words, one table per language, with what goes with each language: the number
// format of the footer's size, and the order the language button steps through. The first
// language is the one a setup record without a known language gets. Plain texts fill the
// elements that name their key (data-t, data-t-label); functions take their fill-ins.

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

const TEXTS = (() => {
  const SUPPORT = 'destek@korvena.example';

  return {
    tr: {
      docTitle: 'Korvena Reza Zavivedi',
      barTitle: 'Korvena Reza · Kurulum',
      barTitleUn: 'Korvena Reza · Kaldırma',
      minimize: 'Simge durumuna küçült',
      close: 'Kapat',
      name: 'Korvena Reza',
      tagline: 'Stoğunuz her an göz önünde.',
      fact1: 'Ücretsiz',
      fact2: 'Hesap gerekmez',
      fact3: 'İnternetsiz çalışır',
      fact4: 'Veriler sizde kalır',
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
      runTitle: 'Korvena Reza şu an açık',
      runSub: 'Devam etmek için uygulama kapatılacak. Verileriniz kayıtlı; hiçbir şey kaybolmaz.',
      closeGo: 'Kapat ve devam et',
      cancel: 'Vazgeç',
      installing: 'Kuruluyor…',
      updating: 'Güncelleniyor…',
      uninstalling: 'Kaldırılıyor…',
      doneTitle: 'Korvena Reza hazır',
      doneUpdated: 'Korvena Reza güncellendi',
      doneSub: (desktop) => desktop
        ? 'Başlat menüsünden ve masaüstünden açabilirsiniz.'
        : 'Başlat menüsünden açabilirsiniz.',
      doneSubUpdate: (v) => `Sürüm ${v} kuruldu. Verileriniz yerinde.`,
      openApp: (name) => `${turkishAccusative(name)} aç`,
      errTitle: 'Kurulum tamamlanamadı',
      errTitleUn: 'Kaldırma tamamlanamadı',
      errSub: `Tekrar deneyin. Sorun sürerse ${SUPPORT} adresine yazın.`,
      retry: 'Tekrar dene',
      unTitle: 'Korvena Reza kaldırılsın mı?',
      uSub: 'Uygulama ve kısayolları bu bilgisayardan kaldırılır.',
      removeData: 'Verilerimi de sil',
      keepHint: 'Silmezseniz verileriniz saklanır; yeniden kurduğunuzda kaldığınız yerden devam edersiniz.',
      dataHint: 'Tüm ürünler, stok hareketleri, kategoriler, ayarlar ve otomatik yedekler kalıcı olarak silinir. Geri alınamaz.',
      uninstall: 'Kaldır',
      uninstallData: 'Kaldır ve verileri sil',
      unDone: 'Korvena Reza kaldırıldı',
      unDoneSub: (removed) => removed
        ? 'Uygulama ve verileri silindi. Kullandığınız için teşekkürler.'
        : 'Verileriniz bu bilgisayarda saklandı. Kullandığınız için teşekkürler.',
      miniUpdating: 'Korvena Reza güncelleniyor',
      miniFailed: 'Güncelleme tamamlanamadı',
      version: 'Sürüm',
      demo: 'gösterim',
      steps: {
        prepare: 'Hazırlanıyor',
        closing: 'Korvena Reza kapatılıyor',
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
      docTitle: 'Korvena Dazed Setup',
      barTitle: 'Korvena Dazed · Setup',
      barTitleUn: 'Korvena Dazed · Uninstall',
      minimize: 'Minimize',
      close: 'Close',
      name: 'Korvena Dazed',
      tagline: 'Your stock, always in view.',
      fact1: 'Free',
      fact2: 'No account',
      fact3: 'Works offline',
      fact4: 'Your data stays on this PC',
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
      runTitle: 'Korvena Dazed is open',
      runSub: 'The app will be closed to continue. Your data is saved; nothing will be lost.',
      closeGo: 'Close and continue',
      cancel: 'Cancel',
      installing: 'Installing…',
      updating: 'Updating…',
      uninstalling: 'Uninstalling…',
      doneTitle: 'Korvena Dazed is ready',
      doneUpdated: 'Korvena Dazed is updated',
      doneSub: (desktop) => desktop
        ? 'Open it from the Start menu or your desktop.'
        : 'Open it from the Start menu.',
      doneSubUpdate: (v) => `Version ${v} is installed. Your data is in place.`,
      openApp: (name) => `Open ${name}`,
      errTitle: "Setup couldn't finish",
      errTitleUn: "Uninstall couldn't finish",
      errSub: `Please try again. If it keeps happening, write to ${SUPPORT}.`,
      retry: 'Try again',
      unTitle: 'Uninstall Korvena Dazed?',
      uSub: 'The app and its shortcuts will be removed from this PC.',
      removeData: 'Also delete my data',
      keepHint: 'If you keep it, your data stays; reinstall any time and pick up where you left off.',
      dataHint: "All products, stock movements, categories, settings and automatic backups are permanently deleted. This can't be undone.",
      uninstall: 'Uninstall',
      uninstallData: 'Uninstall and delete data',
      unDone: 'Korvena Dazed is uninstalled',
      unDoneSub: (removed) => removed
        ? 'The app and its data were removed. Thanks for using it.'
        : 'Your data is kept on this PC. Thanks for using it.',
      miniUpdating: 'Updating Korvena Dazed',
      miniFailed: "Update couldn't finish",
      version: 'Version',
      demo: 'demo',
      steps: {
        prepare: 'Preparing',
        closing: 'Closing Korvena Dazed',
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

// A language this page has a table for, or the first one.
function knownLanguage(code) {
  return LANGUAGES.includes(code) ? code : LANGUAGES[0];
}

// The language the language button switches to.
function nextLanguage(code) {
  return LANGUAGES[(LANGUAGES.indexOf(code) + 1) % LANGUAGES.length];
}
