'use strict';

// Drawing: the words of the language shown, every text that depends on the state, the screen
// shown and where the focus goes.

// Where the focus goes when a screen opens: the first of its list that is shown. The primary
// button, so that Enter runs it; it is described by the screen's title and reason, and the
// progress bars are named by theirs, so a screen reader reads what the screen says.
const FOCUS = {
  welcome: ['go'], options: ['go2'], running: ['closeGo'], progress: ['pBar'],
  done: ['open', 'finish'], error: ['retry'], uninstall: ['unGo'], passive: ['mProgress'],
};

// A version, size or number inside a right-to-left sentence keeps its own order.
function isolated(text) {
  return document.documentElement.dir === 'rtl' ? `\u2066${text}\u2069` : text;
}

function applyLanguage() {
  const file = languageFile();
  state.lang = file.code;
  const t = state.t = textsFor(file, state.setup.product);
  document.documentElement.lang = file.code;
  document.documentElement.dir = file.direction === 'rtl' ? 'rtl' : 'ltr';
  document.title = t.docTitle;
  for (const el of document.querySelectorAll('[data-t]')) {
    const text = t[el.dataset.t];
    if (typeof text === 'string') el.textContent = text;
  }
  for (const el of document.querySelectorAll('[data-t-label]')) {
    const text = t[el.dataset.tLabel];
    if (typeof text === 'string') el.setAttribute('aria-label', text);
  }
  const other = state.languages.find((f) => f.code !== file.code);
  $('lang').hidden = !other;
  if (other) {
    const label = other.code.toUpperCase();
    $('lang').textContent = label;
    // Both languages by their own names, and the visible label, so that speech control can reach it.
    $('lang').setAttribute('aria-label', `${languageName(file.code)} / ${languageName(other.code)}: ${label}`);
  }
  render();
}

// The language the language button switches to.
function nextLanguage() {
  const other = state.languages.find((f) => f.code !== state.lang);
  return other ? other.code : state.lang;
}

function render() {
  const { setup, t } = state;
  const rel = relation();
  const uninstallMode = setup.mode === 'uninstall';

  $('barTitle').textContent = uninstallMode ? t.barTitleUn : t.barTitle;

  const badge = $('relBadge');
  badge.hidden = rel !== 'upgrade';
  badge.textContent = rel === 'upgrade' ? `${installedVersion()} → ${setup.product.version}` : '';
  $('wSub').textContent = {
    fresh: t.tagline, upgrade: t.upgradeSub, same: t.sameSub, newer: t.newerSub(isolated(installedVersion())),
  }[rel];
  // A product without a tagline or facts shows none, rather than empty lines.
  $('wSub').hidden = !$('wSub').textContent;
  for (const fact of $('facts').children) fact.hidden = !fact.textContent.trim();
  $('facts').hidden = rel !== 'fresh' || !$('facts').textContent.trim();
  $('go').textContent = { fresh: t.install, upgrade: t.update, same: t.open, newer: t.close }[rel];
  $('alt').hidden = rel !== 'same' && rel !== 'newer';
  $('alt').textContent = rel === 'newer' ? t.installAnyway : t.reinstall;
  $('opts').hidden = rel === 'same' || rel === 'newer';

  $('dirPath').textContent = setup.dir;
  $('dirText').title = setup.dir;
  $('change').hidden = Boolean(setup.installed);
  $('dirHint').textContent = setup.installed ? t.dirHintUpgrade : t.dirHint;
  $('go2').textContent = rel === 'upgrade' ? t.update : t.install;

  $('pTitle').textContent = uninstallMode ? t.uninstalling : rel === 'upgrade' ? t.updating : t.installing;
  $('eTitle').textContent = uninstallMode ? t.errTitleUn : t.errTitle;
  $('eDetail').textContent = failureText(state.errorDetail);

  if (state.doneKind === 'uninstall') {
    $('dTitle').textContent = t.unDone;
    $('dSub').textContent = t.unDoneSub(state.removedData);
  } else if (state.doneKind === 'update') {
    $('dTitle').textContent = t.doneUpdated;
    $('dSub').textContent = t.doneSubUpdate(isolated(setup.product.version));
  } else {
    $('dTitle').textContent = t.doneTitle;
    $('dSub').textContent = t.doneSub($('desktop').checked);
  }
  $('open').hidden = state.doneKind === 'uninstall';
  $('open').textContent = t.openApp;

  const ticked = $('removeData').checked;
  $('dataHint').textContent = ticked ? t.dataHint : t.keepHint;
  $('unGo').textContent = ticked ? t.uninstallData : t.uninstall;
  $('unGo').classList.toggle('danger', ticked);
  $('removeCard').classList.toggle('on', ticked);

  // While the passive job runs, its step line belongs to the progress display.
  const failed = state.passiveFailure !== null;
  $('mini').classList.toggle('mini-failed', failed);
  $('mTitle').textContent = failed ? t.miniFailed : t.miniUpdating;
  // A failed update has no progress left to tell.
  $('mPct').hidden = failed;
  if (failed) $('mStep').textContent = t.errSub;
  $('mDetail').textContent = failed ? failureText(state.passiveFailure) : '';
  $('mErr').hidden = !failed;
  $('mClose').hidden = !failed;

  $('site').textContent = t.siteLabel;

  let meta = `${t.version} ${isolated(setup.product.version)}`;
  if (!uninstallMode) meta += ` · ${isolated(formatSize(setup.product.size))}`;
  if (setup.demo) meta += ` · ${t.demo}`;
  $('meta').textContent = meta;
}

// `returnTo`: the control to focus instead of the screen's own, when it is shown (the user
// comes back to where they left).
function show(name, returnTo = null) {
  state.screen = name;
  for (const section of document.querySelectorAll('section[data-screen]')) {
    const on = section.dataset.screen === name;
    section.classList.toggle('on', on);
    if (!on) continue;
    // Arranged before it is first drawn, and at its top, whatever an earlier visit scrolled it to.
    fitScreen(section);
    section.scrollTop = 0;
  }
  const locked = name === 'progress';
  $('close').disabled = locked;
  $('lang').disabled = locked;
  clearTimeout(state.focusTimer);
  state.focusTimer = setTimeout(() => {
    if (state.screen === name) focusFirst([returnTo, ...FOCUS[name]]);
  }, FOCUS_DELAY_MS);
}

// The focus moves without scrolling: a screen taller than the window (larger text) keeps its
// top, title and question in view; the keyboard's own moves scroll as they always do.
function focusFirst(ids) {
  const target = ids.map((id) => id && $(id)).find((el) => el && shown(el));
  if (target) target.focus({ preventScroll: true });
}

// Read out politely by screen readers, after what they are saying.
function announce(text) {
  $('live').textContent = text;
}

// A screen whose content does not fit between the title bar and the footer (a long language,
// larger text, a zoomed view) first takes the compact arrangement, and only if that does not
// fit either becomes a scrolling box. One that fits stays an ordinary box, so that nothing
// drawn beyond its edges (glows, focus rings) is cut off. Measured afresh each time, so that a
// screen given more room (smaller text) goes back to the usual arrangement.
function fitScreen(section) {
  const over = () => section.scrollHeight > section.clientHeight + 1 || section.scrollWidth > section.clientWidth + 1;
  const classes = section.classList;
  const had = [classes.contains('compact'), classes.contains('scrolls')];
  classes.remove('compact', 'scrolls');
  if (section.classList.contains('on') && over()) {
    classes.add('compact');
    if (over()) classes.add('scrolls');
  }
  return had[0] !== classes.contains('compact') || had[1] !== classes.contains('scrolls');
}

// Checked a frame after a size changes, so the change itself does not feed back into the observer.
function watchFit() {
  const sections = [...document.querySelectorAll('section[data-screen]')];
  let pending = false;
  const observer = new ResizeObserver(() => {
    if (!pending) {
      pending = true;
      requestAnimationFrame(() => {
        pending = false;
        for (const section of sections) {
          if (section.dataset.screen === 'passive' && state.passiveFailure) fitFailureDetail(section);
          fitScreen(section);
        }
      });
    }
  });
  for (const section of sections) {
    observer.observe(section);
    for (const el of section.querySelectorAll('*')) if (el instanceof HTMLElement) observer.observe(el);
  }
}
