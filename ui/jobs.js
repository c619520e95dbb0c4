'use strict';

// The jobs the page runs (install, uninstall, the passive update, the folder pick) and the
// commands whose answers it does not wait for.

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
  showPassiveFailure(result);
}

// The failure's detail in the small window takes the whole lines that the window leaves it:
// all of a long cause when it fits, else as much as fits (three lines at least), the rest a
// scroll away.
function fitFailureDetail(section) {
  const detail = $('mDetail');
  detail.style.maxHeight = 'none';
  const style = getComputedStyle(detail);
  const line = parseFloat(style.lineHeight);
  const frame = parseFloat(style.borderTopWidth) + parseFloat(style.borderBottomWidth);
  const spare = section.clientHeight - section.scrollHeight + detail.offsetHeight - frame;
  const lines = Math.max(3, Math.floor(spare / line));
  detail.style.maxHeight = `${lines * line + frame}px`;
}

// The small window after a failed update: the failure in place of the progress, from its top.
function showPassiveFailure(result) {
  state.passiveFailure = result;
  render();
  const section = document.querySelector('section[data-screen="passive"]');
  fitFailureDetail(section);
  fitScreen(section);
  section.scrollTop = 0;
  announce(state.t.miniFailed);
  // Its only way on; it is described by the title, the reason and the message.
  $('mClose').focus({ preventScroll: true });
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
