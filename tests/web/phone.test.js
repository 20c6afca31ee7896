// A phone: a 360 x 640 viewport at a device pixel ratio of 3, touch only. The
// canvas is drawn whole and sharp at 1080 x 1920 pixels, a tap chooses the
// language, a tap on the tower's name field brings up the keyboard (the
// page's own text field takes the typing) and the name arrives in the game,
// the first tap unlocks the sound, as does a tap after the phone suspended it again.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const support = require('./support.js');
const png = require('./png.js');

const kept = process.env.PFAND_BROWSER_SHOTS || path.join(support.root, 'build', 'web', 'shots');

// A shot of the canvas, kept beside the tour's for looking at.
async function shot(page, name) {
  await support.command(page, 'shot /' + name);
  const bytes = Buffer.from(await page.evaluate((n) => Array.from(window.pfand.readFile('/' + n)), name));
  fs.mkdirSync(kept, { recursive: true });
  fs.writeFileSync(path.join(kept, name), bytes);
  return png.decode(bytes);
}

// Canvas units (540 x 960) to the page's CSS pixels of a 360 x 640 viewport.
const css = (x, y) => ({ x: x * 360 / 540, y: y * 640 / 960 });

test('the game on a phone', async () => {
  const server = await support.serve();
  const chrome = await support.launch(support.freshProfile('phone'));
  try {
    // The same first screen on a plain 540 x 960 window, as the reference.
    const plain = await support.openGame(chrome.context, server.url, '?nosw');
    const reference = await shot(plain, 'reference.png');
    await plain.close();  // one game in front, as on a phone

    const phone = await chrome.browser.newContext({
      viewport: { width: 360, height: 640 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
    });
    const page = await support.openGame(phone, server.url, '?nosw', await phone.newPage());
    await support.command(page, 'set FirstSteps.Anleitunggesehen true');  // the first steps' guide: seen
    await page.waitForTimeout(500);
    const size = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
    assert.deepStrictEqual(size, [1080, 1920], 'the canvas has the device pixels');

    // Drawn whole: at half its pixels it is the plain window's picture (the
    // ImGui backend alone would have drawn it into the top-left third).
    const drawn = await shot(page, 'phone_language_panel.png');
    assert.strictEqual(`${drawn.width}x${drawn.height}`, '1080x1920');
    const difference = png.nearRmse(png.shrink(drawn, 2), reference);
    console.log(`phone shot at half size against the 540 x 960 one: ${(difference * 100).toFixed(2)} %`);
    assert.ok(difference < 0.04, `the phone's canvas differs from the plain one by ${(difference * 100).toFixed(2)} %`);

    // Headless Chromium lets the test's own calls count as the player's touch,
    // so the sound may run already; a phone's browser holds it suspended until
    // the first tap. Suspended here as a phone has it, the tap must resume it.
    const before = await page.evaluate(async () => {
      const context = window.Module.SDL2.audioContext;
      await context.suspend();
      return context.state;
    });
    assert.strictEqual(before, 'suspended', 'the sound waits for the first tap');
    // A tap on "English" (the second language button).
    // The page in front, as the one a phone shows (SDL takes the pointer's
    // place only while its window has the focus).
    await page.bringToFront();
    const english = css(270, 572);
    await page.touchscreen.tap(english.x, english.y);
    // The game takes the tap in its next frames, however slow the machine.
    await page.waitForFunction(() => /= 1\b/.test(window.pfand.command('print savesystem.interger')), null,
                               { timeout: 60000, polling: 250 });
    assert.match(await support.command(page, 'print Canvas/Main'), /shown=true/);
    // resume() settles asynchronously.
    await page.waitForFunction(() => window.Module.SDL2.audioContext.state === 'running', null, { timeout: 10000 })
      .catch(() => {});
    assert.strictEqual(await page.evaluate(() => window.Module.SDL2.audioContext.state), 'running', 'the tap unlocks the sound');

    // To the tower, which the third vehicle opens.
    for (const line of ['set Stats.Geld 2000000', 'press Canvas/Main/Menu/ZumHaendler', 'press Canvas/Haendler/Fahrad',
                        'press Canvas/Haendler/Toyota', 'press Canvas/Haendler/BWM', 'frames 2', 'press Canvas/Haendler/Zurueck',
                        'press Canvas/Main/Menu/ZurKarte', 'press Canvas/Karte/TowerBuild', 'frames 12'])
      await support.command(page, line);
    const field = 'Canvas/Turm/Textfeld/Nameeingabe';
    const box = await page.evaluate((p) => document.querySelector(`#mirror input[data-path="${p}"]`).dataset.box, field);
    const [bx, by, bw, bh] = box.split(',').map(Number);
    const at = css(bx + bw / 2, by + bh / 2);
    // A phone suspends the sound again when the page goes to the background;
    // the next tap must bring it back (the runtime's own resume listens once).
    await page.evaluate(() => window.Module.SDL2.audioContext.suspend());
    await page.touchscreen.tap(at.x, at.y);
    await page.waitForFunction(() => window.Module.SDL2.audioContext.state === 'running', null, { timeout: 10000 })
      .catch(() => {});
    assert.strictEqual(await page.evaluate(() => window.Module.SDL2.audioContext.state), 'running',
                       'a later tap brings the sound back');
    const focused = await page.evaluate(() => document.activeElement && document.activeElement.dataset.path);
    assert.strictEqual(focused, field, 'the tap focuses a text field of the page, which brings up the keyboard');
    await page.keyboard.type('Mein Turm');
    await support.command(page, 'frames 1');
    await shot(page, 'phone_tower_name_typed.png');
    assert.match(await support.command(page, 'print ' + field), /text="Mein Turm"/);
    assert.deepStrictEqual(page.problems, []);
    await phone.close();
  } finally {
    await chrome.close();
    server.stop();
  }
});
