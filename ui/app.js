'use strict';

// The page's start: its handlers, the setup record, the words of its languages, the first
// screen. state.js holds what it knows, draw.js draws it, progress.js the progress display,
// jobs.js the jobs, texts.js the words; preview.js stands in for the back-end in a browser.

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
    state.lang = nextLanguage();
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
  // The user's language (or English, when the setup has none by that code) and the one its button offers.
  state.languages = await loadLanguages(setup.lang);
  state.lang = state.languages[0].code;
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
