// The page around the game: the data folder in IndexedDB, the save when the
// page is hidden or closed, the audio unlocked by the first tap, the phone's
// keyboard for text fields, the service worker that keeps the game offline.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  const timing = { pageStart: performance.now(), firstFrame: null, musicReady: null, syncs: [] };

  // The data folder is emscripten's IDBFS: files in memory, copied to
  // IndexedDB. Each copy writes what changed since the last one in one
  // IndexedDB transaction, so a tab closed during it keeps the copy before it
  // whole. The copy is made here rather than by FS.syncfs, which first reads
  // back what IndexedDB holds (a round trip): knowing that already, the write
  // is made and committed at once, within the handler of a page being closed.
  let stored = null;  // the entries IndexedDB holds, as of the last copy
  let copies = 0;     // copies under way
  let copyAgain = false;
  function copyToIndexedDB(always) {
    // A tab that handed its game over copies its last save (always) and nothing after it.
    if (!stored || (handedOver && !always)) return;
    if (copies > 0 && !always) { copyAgain = true; return; }
    const mount = FS.lookupPath('/data').node.mount;
    const started = performance.now();
    ++copies;
    IDBFS.getLocalSet(mount, (error, local) => {
      if (error) return copied(error, null, started);
      IDBFS.getDB(mount.mountpoint, (error2, db) => {
        if (error2) return copied(error2, null, started);
        try {
          write(db, local, stored, (error3) => copied(error3, local, started));
        } catch (e) {
          copied(e, null, started);
        }
      });
    });
  }
  // What changed from before to local, in one transaction, in IDBFS's own form.
  function write(db, local, before, done) {
    const transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
    const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
    transaction.oncomplete = () => done(null);
    transaction.onabort = () => done(transaction.error || new Error('the copy was cut off'));
    for (const path of Object.keys(local.entries).sort()) {
      const entry = local.entries[path], old = before[path];
      if (old && old.timestamp.getTime() === entry.timestamp.getTime()) continue;
      IDBFS.loadLocalEntry(path, (error, loaded) => {
        if (error) throw error;
        store.put(loaded, path);
      });
    }
    for (const path of Object.keys(before).sort().reverse())
      if (!local.entries[path]) store.delete(path);
    // Committed now, not once the page has run its other tasks: a closing page has none.
    if (transaction.commit) transaction.commit();
  }
  function copied(error, local, started) {
    --copies;
    timing.syncs.push({ ms: performance.now() - started, error: error ? String(error) : null });
    if (error) console.error('pfand: the save could not be copied to IndexedDB:', error);
    else stored = local.entries;
    if (!error && copies === 0 && !copyAgain) localStorage.removeItem(lastSaveKey);
    if (copyAgain && copies === 0) { copyAgain = false; copyToIndexedDB(false); }
  }

  // A page being closed is not given the time to finish an IndexedDB
  // transaction (Chromium cuts it off), but localStorage is written at once:
  // what changed since the last copy is kept there too, as one item (whole or
  // not at all), and the next start lays it over what IndexedDB holds before
  // the game reads its folder. The next whole copy removes it.
  const lastSaveKey = 'pfand-last-save';
  // In slices: one call with every byte as an argument overflows the stack
  // for a file of some hundred kilobytes (the leaderboard's write-ahead log).
  function base64(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }
  function keepLastSave() {
    if (!stored) return;
    const mount = FS.lookupPath('/data').node.mount;
    IDBFS.getLocalSet(mount, (error, local) => {
      if (error) return;
      const changed = {};
      for (const path of Object.keys(local.entries)) {
        const old = stored[path];
        if (old && old.timestamp.getTime() === local.entries[path].timestamp.getTime()) continue;
        const stat = FS.stat(path);
        changed[path] = { time: stat.mtime.getTime(), mode: stat.mode,
                          data: FS.isFile(stat.mode) ? base64(FS.readFile(path)) : null };
      }
      try {
        localStorage.setItem(lastSaveKey, JSON.stringify({ all: Object.keys(local.entries), changed }));
      } catch (e) {
        console.warn('pfand: the last save could not be kept beside IndexedDB:', e);
      }
    });
  }
  function layLastSave() {
    const text = localStorage.getItem(lastSaveKey);
    if (!text) return false;
    const last = JSON.parse(text);
    const keep = new Set(last.all);
    const mount = FS.lookupPath('/data').node.mount;
    IDBFS.getLocalSet(mount, (error, local) => {
      if (error) return;
      // Files first, then their folders: deepest first.
      for (const path of Object.keys(local.entries).sort().reverse()) {
        if (keep.has(path)) continue;
        if (FS.isDir(FS.stat(path).mode)) FS.rmdir(path); else FS.unlink(path);
      }
    });
    for (const path of Object.keys(last.changed).sort()) {
      const entry = last.changed[path];
      if (entry.data === null) {
        try { FS.mkdir(path, entry.mode); } catch (e) { /* there already */ }
      } else {
        const binary = atob(entry.data);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
        FS.writeFile(path, bytes);
        FS.chmod(path, entry.mode);
      }
      FS.utime(path, entry.time, entry.time);
    }
    return true;
  }
  // The game's commit asks for a copy from inside its frame: made after the
  // next frame has run instead, so that the save and its copy do not both fall
  // into one gap between frames (the timer for a page whose frames stopped).
  let copyDue = false;
  function persist() {
    if (copyDue) return;
    copyDue = true;
    const copyNow = () => {
      if (!copyDue) return;
      copyDue = false;
      copyToIndexedDB(false);
    };
    requestAnimationFrame(() => setTimeout(copyNow, 0));
    setTimeout(copyNow, 100);
  }
  const persisting = () => copyDue || copies > 0 || copyAgain;

  // One game of this site at a time: two tabs would each write the save over
  // the other's. The tab playing holds a lock; a tab opened beside it asks it
  // (over a BroadcastChannel) to hand the game over: the playing tab saves,
  // waits for its copy to IndexedDB, stops its game for good (it saves nothing
  // more, not even when it is closed) and lets the lock go; the new tab reads
  // the save only then. A tab that cannot answer (still starting, or being
  // closed) is waited for. Without the Web Locks API (old browsers) the game
  // starts at once.
  const channel = 'BroadcastChannel' in window ? new BroadcastChannel('pfand-game') : null;
  let releaseLock = null;  // lets the lock go, in the tab that holds it
  let handedOver = false;  // this tab's game went to another tab
  function oneGameAtATime(start) {
    let begun = false;
    const begin = () => {
      if (begun) return;
      begun = true;
      start();
    };
    if (!navigator.locks) return begin();
    const notice = setTimeout(() => {
      timing.waitingForOtherTab = true;
      status.textContent = 'pfand is open in another tab or window: close it there and the game starts here.';
    }, 2000);
    if (channel) channel.postMessage('hand-over');
    navigator.locks.request('pfand-game', () => {
      clearTimeout(notice);
      if (timing.waitingForOtherTab) status.textContent = 'pfand …';
      begin();
      return new Promise((resolve) => { releaseLock = resolve; });
    }).catch((e) => {
      console.warn('pfand: no lock against a second tab:', e);
      begin();
    });
  }
  function handOver() {
    if (handedOver || !releaseLock || !Module.calledRun || timing.firstFrame === null) return;
    handedOver = true;
    try {
      Module.ccall('pfand_save', null, [], []);
    } catch (e) {
      console.error('pfand: the save before handing over failed:', e);
    }
    Module.pauseMainLoop();
    // Nothing here reaches the game any more: no tap, no key, no mirror.
    canvas.style.pointerEvents = 'none';
    document.getElementById('mirror').remove();
    copyDue = false;
    copyToIndexedDB(true);
    document.body.appendChild(status);
    status.textContent = 'pfand continues in another tab.';
    const release = () => {
      if (persisting()) return setTimeout(release, 20);
      timing.handedOver = performance.now();
      releaseLock();
    };
    release();
  }
  if (channel) channel.onmessage = (event) => { if (event.data === 'hand-over') handOver(); };

  const Module = window.Module = {
    canvas,
    pfandTest: params.has('test'),
    pfandNoKeysAhead: params.has('nokeys'),
    pfandTiming: timing,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus: (text) => { if (text) status.textContent = text; },
    onRuntimeInitialized: () => { timing.runtimeReady = performance.now(); },
    preRun: [() => {
      timing.preRun = performance.now();
      FS.mkdir('/data');
      FS.mount(IDBFS, {}, '/data');
      Module.addRunDependency('pfand-data');
      oneGameAtATime(() => FS.syncfs(true, (error) => {
        if (error) console.error('pfand: the saved game could not be read from IndexedDB:', error);
        // What was read is what IndexedDB holds (same times, same files).
        IDBFS.getLocalSet(FS.lookupPath('/data').node.mount, (e, local) => { if (!e) stored = local.entries; });
        // The save of a page closed before its copy was done, copied now.
        try {
          if (layLastSave()) copyToIndexedDB(false);
        } catch (e) {
          console.error('pfand: the last save kept beside IndexedDB could not be read:', e);
        }
        Module.removeRunDependency('pfand-data');
      }));
    }],
    pfandPersist: persist,
    pfandStarted: () => {
      timing.started = performance.now();
      status.remove();
      window.dispatchEvent(new Event('pfand-started'));
    },
    // The game's first frame has been drawn (at the end of its frame callback).
    pfandFirstFrame: () => { timing.firstFrame = performance.now(); },
    pfandMusicReady: () => { timing.musicReady = performance.now(); },
    pfandFailed: (problem) => { status.textContent = 'pfand: ' + problem; },
    pfandMirror: (json) => { if (window.pfandMirror) window.pfandMirror.update(JSON.parse(json)); },
  };

  // The test hook: the text runner's commands, one line each, what they printed back.
  window.pfand = {
    command: (line) => Module.ccall('pfand_command', 'string', ['string'], [line]),
    save: () => Module.ccall('pfand_save', null, [], []),
    readFile: (path) => FS.readFile(path),
    persisting,
    state: () => ({ stored: stored ? Object.keys(stored).length : null, copies, copyAgain }),
    timing,
  };

  // Saved when the page is hidden (another app, the tab left) or closed; a
  // hidden page may never come back, so this is the last chance.
  function saveNow() {
    if (!Module.calledRun || handedOver) return;
    try {
      Module.ccall('pfand_save', null, [], []);
      // Now, even beside a copy under way: the page may be gone before it ends.
      copyDue = false;
      copyToIndexedDB(true);
      keepLastSave();
    } catch (e) {
      console.error('pfand: the save on leaving failed:', e);
    }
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
