// The page around the game: the data folder in IndexedDB, the save when the
// page is hidden or closed, the audio unlocked by the first tap, the phone's
// keyboard for text fields, the service worker that keeps the game offline.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  const timing = { pageStart: performance.now(), firstFrame: null, syncs: [] };

  let persisting = false, persistAgain = false;
  // One copy of the data folder to IndexedDB at a time: each is one IndexedDB
  // transaction, so a tab closed during it keeps the copy before it whole.
  function persist() {
    if (persisting) { persistAgain = true; return; }
    persisting = true;
    const started = performance.now();
    FS.syncfs(false, (error) => {
      persisting = false;
      timing.syncs.push({ ms: performance.now() - started, error: error ? String(error) : null });
      if (error) console.error('pfand: the save could not be copied to IndexedDB:', error);
      if (persistAgain) { persistAgain = false; persist(); }
    });
  }

  const Module = window.Module = {
    canvas,
    pfandTest: params.has('test'),
    pfandTiming: timing,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus: (text) => { if (text) status.textContent = text; },
    preRun: [() => {
      FS.mkdir('/data');
      FS.mount(IDBFS, {}, '/data');
      Module.addRunDependency('pfand-data');
      FS.syncfs(true, (error) => {
        if (error) console.error('pfand: the saved game could not be read from IndexedDB:', error);
        Module.removeRunDependency('pfand-data');
      });
    }],
    pfandPersist: persist,
    pfandPersisting: () => persisting || persistAgain,
    pfandStarted: () => {
      status.remove();
      requestAnimationFrame(() => { timing.firstFrame = performance.now(); });
      window.dispatchEvent(new Event('pfand-started'));
    },
    pfandFailed: (problem) => { status.textContent = 'pfand: ' + problem; },
    pfandMirror: (json) => { if (window.pfandMirror) window.pfandMirror.update(JSON.parse(json)); },
  };

  // The test hook: the text runner's commands, one line each, what they printed back.
  window.pfand = {
    command: (line) => Module.ccall('pfand_command', 'string', ['string'], [line]),
    save: () => Module.ccall('pfand_save', null, [], []),
    readFile: (path) => FS.readFile(path),
    persisting: () => persisting || persistAgain,
    timing,
  };

  // Saved when the page is hidden (another app, the tab left) or closed; a
  // hidden page may never come back, so this is the last chance.
  function saveNow() {
    if (!Module.calledRun) return;
    try { Module.ccall('pfand_save', null, [], []); } catch (e) { console.error(e); }
  }
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') saveNow(); });
  window.addEventListener('pagehide', saveNow);

  // Browsers start audio suspended until the player touches the page; the
  // first tap, click or key resumes it (touchend for phones that want it there).
  function unlockAudio() {
    const context = Module.SDL2 && Module.SDL2.audioContext;
    if (context && context.state !== 'running') context.resume();
  }
  for (const type of ['pointerdown', 'touchend', 'keydown', 'click'])
    document.addEventListener(type, unlockAudio, { capture: true, passive: true });

  // A tap on a text field of the canvas focuses its field in the mirror, in the
  // tap's own handler, so that a phone shows its keyboard.
  canvas.addEventListener('pointerup', (event) => {
    if (window.pfandMirror) window.pfandMirror.focusFieldAt(event.clientX, event.clientY);
  });
  canvas.addEventListener('pointerdown', () => canvas.focus());

  if ('serviceWorker' in navigator && !params.has('nosw'))
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('pfand: no offline copy:', e));
})();
