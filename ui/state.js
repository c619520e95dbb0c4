'use strict';

// What the page knows, in one place: the drawing (draw.js) and the progress loop (progress.js)
// draw from it, the jobs (jobs.js) change it.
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

const $ = (id) => document.getElementById(id);
const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ignore = () => {};
const shown = (el) => el !== null && el.getClientRects().length > 0;
// With reduced motion the progress jumps to each value instead of easing towards it.
const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');

const hostBridge = window.ksBridge || null;
const bridge = hostBridge || previewBridge();

const state = {
  setup: null,
  // The languages the page can show (the user's and the one its button offers), as loaded.
  languages: [],
  lang: FALLBACK_LANGUAGE,
  t: null,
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

function languageFile() {
  return state.languages.find((file) => file.code === state.lang) || state.languages[0];
}

function formatSize(bytes) {
  const mb = Number(bytes) / 1048576;
  let number;
  try {
    number = new Intl.NumberFormat(languageFile().numberLocale, { maximumFractionDigits: 1 }).format(mb);
  } catch {
    number = new Intl.NumberFormat('en-US', { maximumFractionDigits: 1 }).format(mb);
  }
  return `${number} MB`;
}
