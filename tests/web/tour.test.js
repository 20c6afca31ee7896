// The browser tour: the desktop's tour script (tests/desktop/tour.txt) played
// through the browser build in headless Chromium, its commands reaching the
// page through the test hook, and every shot compared with the desktop's shot
// of the same stop, drawn by the real program under Xvfb in the same run.
// The bound held, per shot: the RMSE to the desktop's shot, each pixel matched
// within one pixel (WebGL and SDL's software rasteriser put anti-aliased edges,
// borders and scaled text a pixel apart), at most 6.5 % of full scale; and the
// browser's shot is nearer to the desktop's shot of its own stop than to that
// of any other stop (bar stops that draw the same), so a screen drawn in
// another state is caught even where it differs by less than that.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const support = require('./support.js');
const png = require('./png.js');

const tourFile = process.env.PFAND_TOUR_FILE || path.join(support.root, 'tests', 'desktop', 'tour.txt');
const desktopBinary = process.env.PFAND_BINARY || path.join(support.root, 'build', 'test', 'frontends', 'headless', 'pfand');
const kept = process.env.PFAND_BROWSER_SHOTS || path.join(support.root, 'build', 'web', 'shots');
const bound = 0.065;
const sameStop = 0.0025;  // stops closer than this to each other draw alike

function desktopShots(dir) {
  // As the desktop's visual test runs it: software renderer, no sound card.
  const firstServer = 3000 + (process.pid % 2000) * 2;
  execFileSync('sh', ['-c',
    `cd '${dir}' && SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ` +
    `xvfb-run -a -n ${firstServer} -s '-screen 0 1280x1024x24' '${desktopBinary}' --data-dir data ` +
    `--script '${tourFile}' > run.log 2>&1`], { timeout: 600000 });
}

test('every stop of the tour looks in the browser as on the desktop', async () => {
  const lines = fs.readFileSync(tourFile, 'utf8').split('\n');
  const shots = lines.filter((l) => l.startsWith('shot ')).map((l) => l.slice(5).trim());
  const desktopDir = fs.mkdtempSync(path.join(os.tmpdir(), 'pfand-desktop-tour-'));
  const desktopRun = new Promise((resolve, reject) => {
    try { desktopShots(desktopDir); resolve(); } catch (e) { reject(e); }
  });

  const server = await support.serve();
  const chrome = await support.launch(support.freshProfile('tour'));
  try {
    const page = await support.openGame(chrome.context, server.url, '?test&nosw');
    for (const line of lines) await support.command(page, line);
    fs.mkdirSync(kept, { recursive: true });
    for (const shot of shots) {
      const bytes = await page.evaluate((name) => Array.from(window.pfand.readFile('/' + name)), shot);
      fs.writeFileSync(path.join(kept, shot), Buffer.from(bytes));
    }
    assert.deepStrictEqual(page.problems, []);
  } finally {
    await chrome.close();
    server.stop();
  }

  await desktopRun;
  const browser = shots.map((shot) => png.decode(fs.readFileSync(path.join(kept, shot))));
  const desktop = shots.map((shot) => png.decode(fs.readFileSync(path.join(desktopDir, shot))));
  // Compared at half size for finding the nearest stop (the same order, a quarter of the work).
  const small = (pictures) => pictures.map((p) => png.shrink(p, 2));
  const browserSmall = small(browser), desktopSmall = small(desktop);
  const pct = (x) => (x * 100).toFixed(2) + ' %';
  const failures = [];
  shots.forEach((shot, i) => {
    assert.strictEqual(`${browser[i].width}x${browser[i].height}`, '540x960', shot);
    const own = png.nearRmse(browser[i], desktop[i]);
    const ownSmall = png.nearRmse(browserSmall[i], desktopSmall[i]);
    let nearest = null;
    shots.forEach((other, j) => {
      if (j === i || png.nearRmse(desktopSmall[i], desktopSmall[j]) < sameStop) return;
      const d = png.nearRmse(browserSmall[i], desktopSmall[j]);
      if (!nearest || d < nearest.d) nearest = { other, d };
    });
    console.log(`${shot}: ${pct(own)} (plain RMSE ${pct(png.rmse(browser[i], desktop[i]))}); nearest other stop ${nearest.other} ${pct(nearest.d)}`);
    if (own > bound) failures.push(`${shot}: ${pct(own)} above ${pct(bound)}`);
    if (nearest.d <= ownSmall) failures.push(`${shot} looks more like the desktop's ${nearest.other}`);
  });
  console.log(`shots in ${kept}`);
  assert.deepStrictEqual(failures, []);
  fs.rmSync(desktopDir, { recursive: true, force: true });
});
