#!/usr/bin/env node
// The browser build's figures (a benchmark: it prints, it asserts nothing).
//   node bench/web/figures.js          (after scripts/build-web and npm ci --prefix tests/web)
// Prints: the wasm, data and script sizes gzipped; the time from page load to
// the first drawn frame from 127.0.0.1; the frame CPU time in the browser
// beside the desktop's (scripts' frame bench, if built); the longest gap
// between frames around an autosave, with keys derived ahead and without;
// PBKDF2-HMAC-SHA1 x 69 in the browser beside native OpenSSL (Python's
// hashlib calls OpenSSL's PKCS5_PBKDF2_HMAC).
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const support = require('../../tests/web/support.js');

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const percentile = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(s.length * p))]; };
const kb = (n) => (n / 1024).toFixed(0) + ' KB';

// Frame gaps around autosaves on the main screen of a new game: requestAnimationFrame's
// time stamps, recorded by a callback of the page beside the game's own, and
// the moments the save's files were committed (the commit hook, called by the
// save's last piece). A save's window runs from a second before its commit to
// a second after it, so that it holds the frames that saved and the copy to
// IndexedDB after them. The game's own autosaves (every 60 s, the
// first with its backup) are waited for; besides them the same save is asked
// for through the test hook (the save operation, called in a frame callback),
// two seconds apart, so that there are several to count.
async function gapsAroundAutosaves(chrome, url, query, { real, forced }) {
  const page = await support.openGame(chrome.context, url, query, await onePage(chrome.context));
  // A new game chooses its language; a continued one is on its main screen already.
  await support.command(page, 'press Canvas/Spracheauswählen/Sprache1').catch(() => {});
  const result = await page.evaluate(({ real, forced }) => new Promise((resolve) => {
    // A whole save's commit replaces every key's file; other commits (a single
    // setting) leave this one alone. The saves asked for are told from the
    // game's own by order: the next whole save after asking is the one asked for.
    const wholeSave = () => { try { return FS.stat('/data/energie3.txt').mtime.getTime(); } catch (e) { return 0; } };
    let lastWhole = wholeSave(), forcedPending = 0;
    const commits = [], reals = [], forcedAt = [];
    const persist = window.Module.pfandPersist;
    window.Module.pfandPersist = () => {
      const now = performance.now();
      commits.push(now);
      const whole = wholeSave();
      if (whole !== lastWhole) {
        lastWhole = whole;
        if (forcedPending > 0) { --forcedPending; forcedAt.push(now); } else reals.push(now);
      }
      persist();
    };
    const stamps = [];
    const began = performance.now();
    let asked = 0, nextAsk = began + 3000;
    const callbacks = [];  // [time, the game's whole frame callback before it]
    const frame = (now) => {
      stamps.push(now);
      // (A build before this figure has no such function.)
      if (window.Module._pfand_last_callback_ms) callbacks.push([now, window.Module._pfand_last_callback_ms()]);
      if (asked < forced && now >= nextAsk && forcedPending === 0) {
        ++forcedPending;
        window.pfand.command('call savesystem.Save');
        ++asked;
        nextAsk = now + 2000;
      }
      const last = Math.max(...commits, 0);
      if (forcedAt.length >= forced && reals.length >= real && performance.now() - last > 1500) {
        const windows = (moments) => moments.map((m) => {
          const gaps = [];
          for (let i = 1; i < stamps.length; ++i)
            if (stamps[i] > m - 1000 && stamps[i - 1] < m + 1000) gaps.push(stamps[i] - stamps[i - 1]);
          return gaps;
        });
        const usual = [];
        for (let i = 1; i < stamps.length; ++i) {
          const t = stamps[i];
          if (commits.every((m) => t < m - 1000 || stamps[i - 1] > m + 1000)) usual.push(t - stamps[i - 1]);
        }
        const work = (moments) => moments.map((m) => callbacks.filter(([t]) => t > m - 1000 && t < m + 1000).map(([, ms]) => ms));
        resolve({ real: windows(reals.slice(0, real)), forced: windows(forcedAt), usual,
                  realWork: work(reals.slice(0, real)), forcedWork: work(forcedAt),
                  syncs: window.pfand.timing.syncs.map((s) => s.ms) });
        return;
      }
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  }), { real, forced });
  const keys = await page.evaluate(() => window.Module.ccall('pfand_ready_keys', 'number', [], []));
  await page.close();
  return { ...result, keys };
}

// The gaps between frames, and (less dependent on how busy the machine is) the
// main thread's time in the game's frame callbacks, with the save's pieces.
function describeGaps(label, windows, work) {
  if (!windows.length) return;
  const all = windows.flat();
  const longest = windows.map((w) => Math.max(...w).toFixed(1));
  console.log(`  ${label}: ${windows.length} saves, longest gap ${Math.max(...all).toFixed(1)} ms, p99 ${percentile(all, 0.99).toFixed(1)} ms ` +
              `(each save's longest: ${longest.join(', ')} ms)`);
  const spent = work.flat();
  if (!spent.length) return;
  console.log(`    the game's frame callback in those windows: longest ${Math.max(...spent).toFixed(1)} ms, p99 ${percentile(spent, 0.99).toFixed(1)} ms ` +
              `(each save's longest: ${work.map((w) => Math.max(...w).toFixed(1)).join(', ')} ms)`);
}

// PFAND_FIGURES=load,autosave (say) prints only those of sizes, load, frame, pbkdf2, autosave.
const parts = new Set((process.env.PFAND_FIGURES || 'sizes,load,frame,pbkdf2,autosave').split(','));

// Closes every page but a new blank one: two games on one profile would share their save.
async function onePage(context) {
  const fresh = await context.newPage();
  for (const other of context.pages()) if (other !== fresh) await other.close();
  return fresh;
}

(async () => {
  const site = support.site;
  if (parts.has('sizes')) {
    console.log('sizes (gzipped -9):');
    for (const file of ['pfand.wasm', 'pfand.data', 'pfand.js', 'app.js', 'mirror.js', 'sw.js', 'index.html']) {
      const bytes = fs.readFileSync(path.join(site, file));
      console.log(`  ${file.padEnd(11)} ${kb(bytes.length).padStart(8)}  gzipped ${kb(zlib.gzipSync(bytes, { level: 9 }).length).padStart(7)}`);
    }
  }

  const server = await support.serve();
  const chrome = await support.launch(support.freshProfile('figures'));
  try {
    if (parts.has('load')) {
      const firsts = [];
      for (let i = 0; i < 6; ++i) {
        const page = await support.openGame(chrome.context, server.url, '?nosw', await onePage(chrome.context));
        const t = await page.evaluate(() => window.pfand.timing);
        firsts.push(t.firstFrame);
        // null: composing still (a build that composes it at its start has no such time).
        if (t.musicReady === null) await page.waitForFunction(() => window.pfand.timing.musicReady, null, { timeout: 60000 }).catch(() => {});
        const music = await page.evaluate(() => window.pfand.timing.musicReady);
        console.log(`  load ${i + 1}: runtime ready ${t.runtimeReady.toFixed(0)} ms, game started ${t.started.toFixed(0)} ms, ` +
                    `first frame drawn ${t.firstFrame.toFixed(0)} ms, music composed ${music ? music.toFixed(0) + ' ms' : '(no audio device)'}`);
      }
      console.log(`page load to the first drawn frame (127.0.0.1): first ${firsts[0].toFixed(0)} ms, then median ${median(firsts.slice(1)).toFixed(0)} ms (target <= 1000 ms)`);
    }

    if (parts.has('frame') || parts.has('pbkdf2')) {
      const page = await support.openGame(chrome.context, server.url, '?nosw', await onePage(chrome.context));
      await support.command(page, 'press Canvas/Spracheauswählen/Sprache1');
      if (parts.has('frame')) {
        const frames = await page.evaluate(() => new Promise((resolve) => {
          const times = [];
          const frame = () => {
            times.push(window.Module.ccall('pfand_last_frame_ms', 'number', [], []));
            if (times.length < 600) requestAnimationFrame(frame); else resolve(times.slice(60));
          };
          requestAnimationFrame(frame);
        }));
        console.log(`frame CPU time in the browser (main screen, game step and drawing, 540 x 960): median ${median(frames).toFixed(2)} ms, p99 ${percentile(frames, 0.99).toFixed(2)} ms`);
        const desktopBench = path.join(support.root, 'build', 'bench', 'bench', 'pfand_frame_bench');
        if (fs.existsSync(desktopBench)) {
          const out = execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24', desktopBench, '600'],
                                   { env: { ...process.env, SDL_AUDIODRIVER: 'dummy' }, timeout: 600000 }).toString();
          console.log('desktop (frame bench, same run):\n' + out.split('\n').filter((l) => l.trim()).map((l) => '  ' + l).join('\n'));
        } else {
          console.log('desktop frame bench not built (cmake --preset bench && cmake --build --preset bench)');
        }
      }
      if (parts.has('pbkdf2')) {
        const browserMs = await page.evaluate(() => window.Module.ccall('pfand_bench_pbkdf2', 'number', ['number'], [69]));
        const native = execFileSync('python3', ['-c', `
import hashlib, os, time
salt = os.urandom(32); best = 1e9
for _ in range(5):
    t = time.perf_counter()
    for _ in range(69): hashlib.pbkdf2_hmac('sha1', b'Pfand12345', salt, 1000, 32)
    best = min(best, time.perf_counter() - t)
print(best * 1000)`]).toString().trim();
        console.log(`PBKDF2-HMAC-SHA1 x 69 (32-byte salt, 1000 iterations, 32-byte key): browser (ours, wasm) ${browserMs.toFixed(1)} ms, native OpenSSL ${Number(native).toFixed(1)} ms`);
      }
    }

    if (parts.has('autosave')) {
      console.log('autosave: the longest gap between frames in the two seconds around each save (target <= 33 ms):');
      const ahead = await gapsAroundAutosaves(chrome, server.url, '?nosw', { real: Number(process.env.PFAND_REAL_AUTOSAVES || 2), forced: 8 });
      describeGaps('keys derived ahead, the game\'s own autosaves', ahead.real, ahead.realWork);
      describeGaps('keys derived ahead, saves asked for', ahead.forced, ahead.forcedWork);
      console.log(`    (${ahead.keys} keys ready at the end; gaps away from saves: median ${median(ahead.usual).toFixed(1)} ms, p99 ${percentile(ahead.usual, 0.99).toFixed(1)} ms; ` +
                  `copies to IndexedDB took ${ahead.syncs.map((ms) => ms.toFixed(0)).join(', ')} ms, asynchronous)`);
      const without = await gapsAroundAutosaves(chrome, server.url, '?nosw&nokeys', { real: 0, forced: 4 });
      describeGaps('every key derived during the save, saves asked for', without.forced, without.forcedWork);
    }
  } finally {
    await chrome.close();
    server.stop();
  }
})().catch((e) => { console.error(e); process.exit(1); });
