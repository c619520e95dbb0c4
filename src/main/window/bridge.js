// Injected by the window host before the page's own script. Gives the page window.ksBridge
// over the web view's message channel; without that channel the page uses its preview.
(() => {
  'use strict';
  const view = window.chrome && window.chrome.webview;
  if (!view || window.ksBridge) return;

  let nextId = 1;
  // An answer can be lost (the runtime drops what the host posts while the page navigates): a call
  // gives up after this long. Not the jobs, which report progress and may take long, nor the
  // folder dialog, which waits for the user.
  const ANSWER_LIMIT_MS = 20000;
  const UNLIMITED = new Set(['install', 'uninstall', 'pick_dir']);
  const pending = new Map();
  const listeners = new Map();

  // A throwing listener must not keep the others from their event; its error still surfaces.
  const report = (err) => setTimeout(() => { throw err; });

  view.addEventListener('message', (e) => {
    let msg = e.data;
    // The host may post JSON as a string or as an object.
    if (typeof msg === 'string') {
      try { msg = JSON.parse(msg); } catch { return; }
    }
    if (!msg || typeof msg !== 'object') return;

    if (Object.hasOwn(msg, 'id')) {
      const call = pending.get(msg.id);
      if (!call) return;
      pending.delete(msg.id);
      clearTimeout(call.timer);
      if (Object.hasOwn(msg, 'err')) call.reject(msg.err);
      else call.resolve(msg.ok === undefined ? null : msg.ok);
      return;
    }

    if (typeof msg.event === 'string') {
      for (const fn of [...(listeners.get(msg.event) || [])]) {
        try { fn(msg.payload); } catch (err) { report(err); }
      }
    }
  });

  function post(message) {
    view.postMessage(message);
  }

  window.ksBridge = Object.freeze({
    invoke(cmd, args) {
      return new Promise((resolve, reject) => {
        const id = nextId++;
        const name = String(cmd);
        const timer = UNLIMITED.has(name) ? undefined : setTimeout(() => {
          pending.delete(id);
          reject(`setup did not answer ${name}`);
        }, ANSWER_LIMIT_MS);
        pending.set(id, { resolve, reject, timer });
        try {
          post({ id, cmd: String(cmd), args: args === undefined ? {} : args });
        } catch (err) {
          pending.delete(id);
          clearTimeout(timer);
          reject(String((err && err.message) || err));
        }
      });
    },
    listen(event, fn) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(fn);
      return () => listeners.get(event).delete(fn);
    },
    minimize() {
      post({ host: 'minimize' });
    },
  });

  // Dragging the borderless window by the marked elements; controls inside them stay clickable.
  document.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    if (!e.target.closest('[data-drag-region]')) return;
    if (e.target.closest('button, input, select, textarea, a[href], label')) return;
    post({ host: 'drag' });
  }, true);
})();
