'use strict';

// The page: its state, drawing, the progress animation and the jobs. The words are in texts.js,
// the stand-in back-end of an ordinary browser in preview.js.
(() => {
  const MIN_JOB_MS = 1400;
  const MIN_JOB_MS_PASSIVE = 600;
  const FILL_PAUSE_MS = 450;
  // The ring fills by animation frames; a window the system stops drawing gets none, and the
  // job must end all the same.
  const FILL_LIMIT_MS = 1500;
  const FOCUS_DELAY_MS = 60;
  const RING_LENGTH = 339.3;
  const EASING = 0.16;

  const RELATIONS = ['fresh', 'upgrade', 'same', 'newer'];
  // Where the focus goes when a screen opens: the first of its list that is shown. The primary
  // button, so that Enter runs it; it is described by the screen's title and reason, and the
  // progress bars are named by theirs, so a screen reader reads what the screen says.
  const FOCUS = {
    welcome: ['go'], options: ['go2'], running: ['closeGo'], progress: ['pBar'],
    done: ['open', 'finish'], error: ['retry'], uninstall: ['unGo'], passive: ['mProgress'],
  };

  const $ = (id) => document.getElementById(id);
  const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const ignore = () => {};
  const shown = (el) => el !== null && el.getClientRects().length > 0;
  // With reduced motion the progress jumps to each value instead of easing towards it.
  const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');

  const hostBridge = window.ksBridge || null;
  const bridge = hostBridge || previewBridge();

  // Everything the page knows, in one place; render() and the progress loop draw from it.
  const state = {
    setup: null,
    lang: LANGUAGES[0],
    t: TEXTS[LANGUAGES[0]],
    busy: false,
    screen: null,
    doneKind: 'install',
    removedData: false,
    pendingAfterClose: null,
    retry: null,
    errorDetail: null,
    passiveFailure: null,
    picking: false,
    focusTimer: 0,
    jobOrigin: null,
    progress: { shown: 0, target: 0, pendingDone: null, spoken: null, draw: null, whenFull: [] },
  };

  // Plain text of any rejection value; objects without a message are shown as JSON rather than "[object Object]".
  function asText(value) {
    if (typeof value === 'string') return value;
    if (value && typeof value.message === 'string') return value.message;
    if (value && typeof value === 'object') {
      try { return JSON.stringify(value); } catch { /* fall through */ }
    }
    return String(value);
  }

  // A job's failure: its code, its text, and its words in each language when the back-end gives them.
  function failureOf(err) {
    const code = err && typeof err === 'object' && typeof err.code === 'string' && err.code ? err.code : 'FAILED';
    const texts = err && typeof err === 'object' && err.texts && typeof err.texts === 'object' ? err.texts : {};
    return { code, message: asText(err), texts };
  }

  // A failure in the language the page is showing, or its one text.
  function failureText(failure) {
    if (!failure) return '';
    const own = failure.texts[state.lang];
    return typeof own === 'string' && own ? own : failure.message;
  }

  function relation() {
    return RELATIONS.includes(state.setup.relation) ? state.setup.relation : 'fresh';
  }

  function installedVersion() {
    return (state.setup.installed && state.setup.installed.version) || '?';
  }

  function formatSize(bytes) {
    const mb = Number(bytes) / 1048576;
    return `${new Intl.NumberFormat(NUMBER_LOCALE[state.lang], { maximumFractionDigits: 1 }).format(mb)} MB`;
  }

  function applyLanguage() {
    const t = state.t = textsFor(state.lang, state.setup.product);
    document.documentElement.lang = state.lang;
    document.title = t.docTitle;
    for (const el of document.querySelectorAll('[data-t]')) {
      const text = t[el.dataset.t];
      if (typeof text === 'string') el.textContent = text;
    }
    for (const el of document.querySelectorAll('[data-t-label]')) {
      const text = t[el.dataset.tLabel];
      if (typeof text === 'string') el.setAttribute('aria-label', text);
    }
    const label = nextLanguage(state.lang).toUpperCase();
    $('lang').textContent = label;
    // The visible label belongs in the name, so that speech control can reach the button by it.
    $('lang').setAttribute('aria-label', `Dil / Language: ${label}`);
    render();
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
      fresh: t.tagline, upgrade: t.upgradeSub, same: t.sameSub, newer: t.newerSub(installedVersion()),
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
      $('dSub').textContent = t.doneSubUpdate(setup.product.version);
    } else {
      $('dTitle').textContent = t.doneTitle;
      $('dSub').textContent = t.doneSub($('desktop').checked);
    }
    $('open').hidden = state.doneKind === 'uninstall';
    $('open').textContent = t.openApp(t.name);

    const ticked = $('removeData').checked;
    $('dataHint').textContent = ticked ? t.dataHint : t.keepHint;
    $('unGo').textContent = ticked ? t.uninstallData : t.uninstall;
    $('unGo').classList.toggle('danger', ticked);
    $('removeCard').classList.toggle('on', ticked);

    // While the passive job runs, its step line belongs to the progress display.
    const failed = state.passiveFailure !== null;
    $('mini').classList.toggle('mini-failed', failed);
    $('mTitle').textContent = failed ? t.miniFailed : t.miniUpdating;
    if (failed) $('mStep').textContent = t.errSub;
    $('mDetail').textContent = failed ? failureText(state.passiveFailure) : '';
    $('mErr').hidden = !failed;

    $('site').textContent = t.siteLabel;

    let meta = `${t.version} ${setup.product.version}`;
    if (!uninstallMode) meta += ` · ${formatSize(setup.product.size)}`;
    if (setup.demo) meta += ` · ${t.demo}`;
    $('meta').textContent = meta;
  }

  // `returnTo`: the control to focus instead of the screen's own, when it is shown (the user
  // comes back to where they left).
  function show(name, returnTo = null) {
    state.screen = name;
    for (const section of document.querySelectorAll('section[data-screen]')) {
      section.classList.toggle('on', section.dataset.screen === name);
    }
    const locked = name === 'progress';
    $('close').disabled = locked;
    $('lang').disabled = locked;
    clearTimeout(state.focusTimer);
    state.focusTimer = setTimeout(() => {
      if (state.screen === name) focusFirst([returnTo, ...FOCUS[name]]);
    }, FOCUS_DELAY_MS);
  }

  // Focus scrolls a screen only when it does not fit (larger text); the window itself never moves.
  function focusFirst(ids) {
    const target = ids.map((id) => id && $(id)).find((el) => el && shown(el));
    if (target) target.focus();
  }

  // Read out politely by screen readers, after what they are saying.
  function announce(text) {
    $('live').textContent = text;
  }

  // A screen whose content does not fit between the title bar and the footer (larger text, a
  // zoomed view) becomes a scrolling box. One that fits stays an ordinary box, so that nothing
  // drawn beyond its edges (glows, focus rings) is cut off. Checked a frame after a size
  // changes, so the switch itself does not feed back into the observer.
  function watchFit() {
    const sections = [...document.querySelectorAll('section[data-screen]')];
    let pending = false;
    const check = () => {
      pending = false;
      for (const section of sections) {
        const scrolls = section.classList.contains('scrolls');
        const over = section.scrollHeight > section.clientHeight + 1 || section.scrollWidth > section.clientWidth + 1;
        // A scrolling box that would now fit without scrolling gives it up.
        if (!scrolls && over) section.classList.add('scrolls');
        else if (scrolls && !over) section.classList.remove('scrolls');
      }
    };
    const observer = new ResizeObserver(() => {
      if (!pending) {
        pending = true;
        requestAnimationFrame(check);
      }
    });
    for (const section of sections) {
      observer.observe(section);
      for (const el of section.querySelectorAll('*')) if (el instanceof HTMLElement) observer.observe(el);
    }
  }

  // Progress display

  function resetProgress() {
    const p = state.progress;
    p.shown = 0;
    p.target = 0;
    p.pendingDone = null;
    p.spoken = null;
    // Drawn at once: a retried job must not show the last job's value for a frame.
    if (p.draw) p.draw();
  }

  function setStep(step, value) {
    const p = state.progress;
    // A malformed value must not poison the easing with NaN.
    const v = Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0;
    p.target = Math.max(p.target, v);
    const { t } = state;
    const table = state.setup.mode === 'uninstall' ? { ...t.steps, ...t.unsteps } : t.steps;
    const text = Object.hasOwn(table, step) ? table[step] : table.prepare;
    if (step === 'done') {
      p.pendingDone = text;
    } else {
      p.pendingDone = null;
      writeStep(text);
    }
  }

  function writeStep(text) {
    const p = state.progress;
    $('pStep').textContent = text;
    $('mStep').textContent = text;
    // Each step once, not every event of it.
    if (p.spoken !== text) {
      p.spoken = text;
      announce(text);
    }
  }

  // One animation step: ease towards the target, release the held "done" text once the ring is
  // visibly full, and tell whoever waits for a full ring.
  function advanceProgress(p, factor) {
    p.shown += (p.target - p.shown) * factor;
    if (p.target - p.shown < 0.002) p.shown = p.target;
    if (p.pendingDone !== null && p.shown >= 0.995) {
      writeStep(p.pendingDone);
      p.pendingDone = null;
    }
    if (p.shown >= 1) for (const resolve of p.whenFull.splice(0)) resolve();
  }

  // Resolves once the ring is full, after at most FILL_LIMIT_MS (then it is filled at once).
  function ringFull() {
    const p = state.progress;
    if (p.shown >= 1) return Promise.resolve();
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        p.target = 1;
        advanceProgress(p, 1);
        p.draw();
      }, FILL_LIMIT_MS);
      p.whenFull.push(() => { clearTimeout(timer); resolve(); });
    });
  }

  function startAnimation() {
    const p = state.progress;
    const ring = $('ringVal');
    // Reuse one text node each, so a frame creates nothing.
    const textNode = (el) => el.firstChild || el.appendChild(document.createTextNode(''));
    const pPct = textNode($('pPct'));
    const mPct = textNode($('mPct'));
    const bar = $('mBar');
    const bars = [$('pBar'), $('mProgress')];
    let drawnShown = -1;
    let drawnPct = -1;

    p.draw = () => {
      // "100%" only once the ring is really full: 99.5 % would otherwise round up while still easing.
      const pct = p.shown >= 1 ? 100 : Math.min(99, Math.round(p.shown * 100));
      if (p.shown !== drawnShown) {
        drawnShown = p.shown;
        ring.setAttribute('stroke-dashoffset', (RING_LENGTH * (1 - p.shown)).toFixed(2));
      }
      if (pct !== drawnPct) {
        drawnPct = pct;
        pPct.data = mPct.data = `${pct}%`;
        bar.style.width = `${pct}%`;
        // For screen readers; the step line describes the bars.
        for (const el of bars) el.setAttribute('aria-valuenow', String(pct));
      }
    };

    const frame = () => {
      advanceProgress(p, reducedMotion.matches ? 1 : EASING);
      p.draw();
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  }

  function onProgress(payload) {
    // Events outside a job would overwrite a finished screen's step or error line.
    if (!state.busy || !payload || typeof payload !== 'object') return;
    setStep(String(payload.step), Number(payload.value));
  }

  // Jobs

  async function runJob(cmd, args) {
    state.busy = true;
    try {
      resetProgress();
      setStep(cmd === 'install' ? 'prepare' : 'shortcuts', 0);
      if (state.screen !== 'passive') show('progress');
      // The minimum time keeps a fast job from flashing by; a rejection ends the wait at once.
      await Promise.all([
        bridge.invoke(cmd, args),
        delay(state.setup.passive ? MIN_JOB_MS_PASSIVE : MIN_JOB_MS),
      ]);
      state.progress.target = 1;
      // What follows replaces the ring, so it waits until the ring is full.
      await Promise.all([delay(FILL_PAUSE_MS), ringFull()]);
      return { ok: true };
    } catch (err) {
      state.progress.pendingDone = null;
      return { ok: false, ...failureOf(err) };
    } finally {
      state.busy = false;
    }
  }

  // The end of an install or uninstall job on the interactive screens; `again(closeApp)` runs
  // the same kind of job once more.
  function finishJob(result, { doneKind, again, closeApp }) {
    if (result.ok) {
      state.doneKind = doneKind;
      render();
      show('done');
      announce($('dTitle').textContent);
    } else if (result.code === 'APP_RUNNING') {
      state.pendingAfterClose = () => again(true);
      show('running');
      announce(state.t.runTitle);
    } else {
      state.errorDetail = result;
      state.retry = () => again(closeApp);
      render();
      show('error');
      announce($('eTitle').textContent);
    }
  }

  async function installJob(closeApp) {
    if (state.busy) return;
    const result = await runJob('install', { dir: state.setup.dir, desktop: $('desktop').checked, closeApp });
    finishJob(result, { doneKind: relation() === 'upgrade' ? 'update' : 'install', again: installJob, closeApp });
  }

  async function uninstallJob(closeApp) {
    if (state.busy) return;
    state.removedData = $('removeData').checked;
    const result = await runJob('uninstall', { removeData: state.removedData, closeApp });
    finishJob(result, { doneKind: 'uninstall', again: uninstallJob, closeApp });
  }

  async function passiveJob() {
    const { setup } = state;
    show('passive');
    const result = await runJob('install', { dir: setup.dir, desktop: Boolean(setup.desktop), closeApp: true });
    if (result.ok) {
      send(setup.restart ? 'launch' : 'quit');
      return;
    }
    state.passiveFailure = result;
    render();
    announce(state.t.miniFailed);
    // Its only way on; it is described by the title, the reason and the message.
    $('mClose').focus();
  }

  async function pickDir() {
    if (state.picking) return;
    state.picking = true;
    const err = $('dirErr');
    err.hidden = true;
    err.textContent = '';
    try {
      const dir = await bridge.invoke('pick_dir', { current: state.setup.dir });
      if (typeof dir === 'string' && dir !== '') {
        state.setup.dir = dir;
        render();
      }
    } catch (e) {
      err.textContent = asText(e);
      err.hidden = false;
      announce(err.textContent);
    } finally {
      state.picking = false;
    }
  }

  // Commands whose failures the page does not show.
  function send(cmd) {
    try {
      Promise.resolve(bridge.invoke(cmd, {})).catch(ignore);
    } catch { /* not shown */ }
  }

  // Back to the screen the job was started from, to the button that started it; a job started
  // on the options screen comes back to the welcome screen's link to them.
  function backFromRunning() {
    const origin = state.jobOrigin === 'go2' ? 'opts' : state.jobOrigin;
    show(state.setup.mode === 'uninstall' ? 'uninstall' : 'welcome', origin);
  }

  function backFromOptions() {
    show('welcome', 'opts');
  }

  // A job started by the user remembers the button, for the way back from the running screen.
  function startedBy(id, job) {
    return () => {
      if (state.busy) return;
      state.jobOrigin = id;
      job(false);
    };
  }

  // Event handlers

  // A button acts only while its screen is shown, so a key press that lands on a button
  // of a screen that was just left cannot start a second action.
  function onClick(id, screenName, action) {
    $(id).addEventListener('click', () => {
      if (screenName === null || state.screen === screenName) action();
    });
  }

  function attachHandlers() {
    onClick('lang', null, () => {
      if (state.busy || $('lang').disabled) return;
      state.lang = nextLanguage(state.lang);
      applyLanguage();
    });
    onClick('min', null, () => {
      if (hostBridge) {
        try { hostBridge.minimize(); } catch { /* not shown */ }
      }
    });
    onClick('close', null, () => { if (!state.busy) send('quit'); });
    onClick('site', null, () => send('open_site'));

    onClick('go', 'welcome', () => {
      const rel = relation();
      if (rel === 'same') send('launch');
      else if (rel === 'newer') send('quit');
      else startedBy('go', installJob)();
    });
    onClick('alt', 'welcome', startedBy('alt', installJob));
    onClick('opts', 'welcome', () => show('options'));
    onClick('back', 'options', backFromOptions);
    onClick('change', 'options', pickDir);
    onClick('go2', 'options', startedBy('go2', installJob));
    onClick('closeGo', 'running', () => { if (state.pendingAfterClose) state.pendingAfterClose(); });
    onClick('runBack', 'running', backFromRunning);
    onClick('open', 'done', () => send('launch'));
    onClick('finish', 'done', () => send('quit'));
    onClick('retry', 'error', () => { if (state.retry) state.retry(); });
    onClick('eClose', 'error', () => send('quit'));
    onClick('unGo', 'uninstall', startedBy('unGo', uninstallJob));
    onClick('unCancel', 'uninstall', () => send('quit'));
    onClick('mClose', 'passive', () => send('quit'));

    $('desktop').addEventListener('change', () => render());
    $('removeData').addEventListener('change', () => render());

    document.addEventListener('keydown', (e) => {
      if (e.key === 'F5' || ((e.ctrlKey || e.metaKey) && (e.key === 'r' || e.key === 'R'))) {
        e.preventDefault();
        return;
      }
      if (e.key === 'Tab' || e.key === ' ' || e.key.startsWith('Arrow')) document.body.classList.add('kbd');
      if (e.key === 'Escape' && !state.busy) {
        if (state.screen === 'options') backFromOptions();
        else if (state.screen === 'running') backFromRunning();
      }
    });
    document.addEventListener('pointerdown', () => document.body.classList.remove('kbd'), true);
    document.addEventListener('contextmenu', (e) => e.preventDefault());
  }

  async function start() {
    attachHandlers();
    bridge.listen('progress', onProgress);
    const setup = await bridge.invoke('setup_state', {});
    if (!setup || typeof setup !== 'object' || !setup.product) throw new Error(`setup_state: ${asText(setup)}`);
    state.setup = setup;
    state.lang = knownLanguage(setup.lang);
    // An update keeps the user's choice: no desktop shortcut now means none afterwards.
    $('desktop').checked = Boolean(setup.desktop);
    if (setup.passive) document.body.classList.add('passive');
    applyLanguage();
    startAnimation();
    watchFit();
    if (setup.passive) passiveJob();
    else show(setup.mode === 'uninstall' ? 'uninstall' : 'welcome');
    // Layout first, so the faces the page uses are actually requested before we wait for them.
    void document.body.offsetHeight;
    await document.fonts.ready;
    await bridge.invoke('ready', {});
  }

  function startFailed(err) {
    const p = document.createElement('p');
    p.className = 'start-fail';
    p.textContent = asText(err);
    document.body.className = 'failed';
    document.body.replaceChildren(p);
    // The window must appear even now, or the user sees nothing at all.
    send('ready');
  }

  start().catch(startFailed);
})();
