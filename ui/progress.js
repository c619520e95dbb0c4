'use strict';

// The progress display: the ring, the bar and the step line, eased towards each reported value
// frame by frame.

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
