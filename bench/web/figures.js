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

async function gapAroundAutosave(chrome, url, query) {
  const page = await support.openGame(chrome.context, url, query, await chrome.context.newPage());
  // The first autosave comes 60 s after the game scene starts; frame times
  // are recorded until it has been copied to IndexedDB.
  const result = await page.evaluate(() => new Promise((resolve) => {
    const syncs = window.pfand.timing.syncs.length;
    let last = performance.now(), gaps = [], saving = false, savedAt = 0;
    const frame = (now) => {
      gaps.push({ at: now, gap: now - last });
      last = now;
      if (window.pfand.timing.syncs.length > syncs && !savedAt) savedAt = now;
      if (savedAt && now - savedAt > 1000) {
        const around = gaps.filter((g) => g.at > savedAt - 2000);
        const before = gaps.filter((g) => g.at < savedAt - 2000 && g.at > savedAt - 10000);
        resolve({ longest: Math.max(...around.map((g) => g.gap)), usual: before.map((g) => g.gap).sort((a, b) => a - b)[Math.floor(before.length / 2)] });
        return;
      }
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  }));
  const keys = await page.evaluate(() => window.Module.ccall('pfand_ready_keys', 'number', [], []));
  await page.close();
  return { ...result, keys };
}

(async () => {
  const site = support.site;
  console.log('sizes (gzipped -9):');
  for (const file of ['pfand.wasm', 'pfand.data', 'pfand.js', 'app.js', 'mirror.js', 'sw.js', 'index.html']) {
    const bytes = fs.readFileSync(path.join(site, file));
    console.log(`  ${file.padEnd(11)} ${kb(bytes.length).padStart(8)}  gzipped ${kb(zlib.gzipSync(bytes, { level: 9 }).length).padStart(7)}`);
  }

  const server = await support.serve();
  const chrome = await support.launch(support.freshProfile('figures'));
  try {
    const firsts = [];
    for (let i = 0; i < 5; ++i) {
      const page = await support.openGame(chrome.context, server.url, '?nosw', i === 0 ? null : await chrome.context.newPage());
      firsts.push(await page.evaluate(() => window.pfand.timing.firstFrame));
      const t = await page.evaluate(() => window.pfand.timing);
      console.log(`  load ${i + 1}: scripts and data fetched, runtime ready ${t.runtimeReady.toFixed(0)} ms, game started ${t.started.toFixed(0)} ms, first frame ${t.firstFrame.toFixed(0)} ms`);
      if (i > 0) await page.close();
    }
    console.log(`page load to the first drawn frame (127.0.0.1): first ${firsts[0].toFixed(0)} ms, then median ${median(firsts.slice(1)).toFixed(0)} ms (target <= 1000 ms)`);

    const page = chrome.context.pages()[0];
    await support.command(page, 'press Canvas/Spracheauswählen/Sprache1');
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

    console.log('autosave (waits for the first one, 60 s after the start, twice):');
    const ahead = await gapAroundAutosave(chrome, server.url, '?nosw');
    console.log(`  keys derived ahead (${ahead.keys} ready after it): longest gap between frames ${ahead.longest.toFixed(1)} ms (usual ${ahead.usual.toFixed(1)} ms; target <= 33 ms)`);
    const without = await gapAroundAutosave(chrome, server.url, '?nosw&nokeys');
    console.log(`  every key derived during the save:  longest gap between frames ${without.longest.toFixed(1)} ms (usual ${without.usual.toFixed(1)} ms)`);
  } finally {
    await chrome.close();
    server.stop();
  }
})().catch((e) => { console.error(e); process.exit(1); });
