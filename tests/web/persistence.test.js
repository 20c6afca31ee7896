// The save in the browser: the same encrypted files as on the desktop, in a
// data folder kept in IndexedDB. A game played comes back after a reload and
// after the page closes on its own (its pagehide save); a browser killed at any
// moment of a save (the tab closed, the phone's battery gone) starts next time
// from one whole save, the new one or the one before, never a mix; and once
// visited, the game starts without a network through its service worker.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const support = require('./support.js');

const value = async (page, name) => {
  const out = await support.command(page, 'print ' + name);
  return out.slice(out.indexOf('=') + 1).trim();
};
const waitForCopy = (page) => page.waitForFunction(() => !window.pfand.persisting(), null, { timeout: 60000 });

test('a game played comes back after a reload and after the page closes', async () => {
  const server = await support.serve();
  const chrome = await support.launch(support.freshProfile('reload'));
  try {
    let page = await support.openGame(chrome.context, server.url, '?nosw');
    for (const line of ['set FirstSteps.Anleitunggesehen true', 'press Canvas/Spracheauswählen/Sprache1', 'frames 1',
                        'press Canvas/Main/Menu/ZuJobs',
                        'press Canvas/Jobs/Flaschensammler', 'press Canvas/Jobs/Flaschensammler', 'frames 1',
                        'set Stats.BankGeld 4242'])
      await support.command(page, line);
    await page.evaluate(() => window.pfand.save());
    await waitForCopy(page);
    await page.reload();
    page = await support.openGame(chrome.context, server.url, '?nosw', page);
    assert.strictEqual(await value(page, 'Stats.BankGeld'), '4242');
    assert.strictEqual(await value(page, 'Stats.Geld'), '21');
    assert.strictEqual(await value(page, 'savesystem.interger'), '1');

    // No save asked for: the page saves itself when it is hidden, as a phone's
    // page is when the player leaves for another app, and is then closed. (The
    // save on pagehide alone is not shown here: a browser gives a closing page
    // only so long, which a busy machine may overrun.) The next start waits until
    // the closed page has gone: a plain document of the same origin sees its lock.
    await support.command(page, 'set Stats.BankGeld 777');
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.goto(new URL('manifest.webmanifest', server.url).href);
    await page.waitForFunction(async () => (await navigator.locks.query()).held.length === 0, null,
                               { timeout: 60000, polling: 100 });
    page = await support.openGame(chrome.context, server.url, '?nosw', page);
    assert.strictEqual(await value(page, 'Stats.BankGeld'), '777');
    assert.deepStrictEqual(page.problems, []);
  } finally {
    await chrome.close();
    server.stop();
  }
});

test('a second tab of the game takes it over: the first saves, stops and writes nothing more', async () => {
  const server = await support.serve();
  const chrome = await support.launch(support.freshProfile('two-tabs'));
  try {
    const first = await support.openGame(chrome.context, server.url, '?nosw');
    for (const line of ['set FirstSteps.Anleitunggesehen true', 'press Canvas/Spracheauswählen/Sprache1', 'set Stats.BankGeld 5150'])
      await support.command(first, line);
    const second = await support.openGame(chrome.context, server.url, '?nosw', await chrome.context.newPage());
    assert.strictEqual(await value(second, 'Stats.BankGeld'), '5150', 'the second tab continues from the first');
    assert.ok(await first.evaluate(() => window.pfand.timing.handedOver), 'the first tab handed its game over');
    assert.match(await first.evaluate(() => document.getElementById('status').textContent), /continues in another tab/);

    // The first tab, closed later, saves nothing over the second's game.
    await support.command(second, 'set Stats.BankGeld 6000');
    await second.evaluate(() => window.pfand.save());
    await waitForCopy(second);
    await first.close();
    const again = await support.openGame(chrome.context, server.url, '?nosw', second);
    assert.strictEqual(await value(again, 'Stats.BankGeld'), '6000');
  } finally {
    await chrome.close();
    server.stop();
  }
});

test('a browser killed during a save starts from one whole save', async () => {
  const server = await support.serve();
  const profile = support.freshProfile('kill');
  const rounds = 8;
  let newer = 0, older = 0, last = -1;
  try {
    for (let round = 0; round <= rounds; ++round) {
      const chrome = await support.launch(profile);
      const page = await support.openGame(chrome.context, server.url, '?nosw');
      if (round > 0) {
        // Three keys written by the same save tell one save from a mix (none that
        // the time away changes: a bank balance earns interest while the browser is closed).
        const guard = Number(await value(page, 'Stats.SicherheitsGeld'));
        const level = Number(await value(page, 'levelmanager.Level'));
        const geld = Number(await value(page, 'Stats.Geld'));
        assert.strictEqual(guard - 5000, level, `SicherheitsGeld ${guard} and Level ${level} come from different saves`);
        assert.strictEqual(geld - 9000, level, `Geld ${geld} and Level ${level} come from different saves`);
        assert.ok(level === round - 1 || level === last, `round ${round} loaded save ${level}, last whole one ${last}`);
        if (level === round - 1) ++newer; else ++older;
        last = level;
        assert.match(await value(page, 'Canvas/Hinweis'), /shown=false/, 'no value was unreadable');
      } else {
        await support.command(page, 'set FirstSteps.Anleitunggesehen true');
        await support.command(page, 'press Canvas/Spracheauswählen/Sprache1');
      }
      if (round === rounds) {
        await chrome.close();
        break;
      }
      await support.command(page, `set levelmanager.Level ${round}`);
      await support.command(page, `set Stats.SicherheitsGeld ${5000 + round}`);
      await support.command(page, `set Stats.Geld ${9000 + round}`);
      await page.evaluate(() => window.pfand.save());
      if (round === 0) {
        await waitForCopy(page);
        last = 0;
      } else {
        // Killed somewhere in the copy to IndexedDB, or just after it.
        await new Promise((r) => setTimeout(r, (round * 7) % 30));
      }
      await chrome.kill();
    }
    console.log(`after a kill: ${newer} starts found the new save, ${older} the one before`);
  } finally {
    server.stop();
  }
});

test('the game starts offline once it has been visited', async () => {
  const server = await support.serve();
  const chrome = await support.launch(support.freshProfile('offline'));
  try {
    let page = await support.openGame(chrome.context, server.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await support.command(page, 'press Canvas/Spracheauswählen/Sprache2');
    server.stop();
    await new Promise((r) => setTimeout(r, 300));
    await page.reload();
    page = await support.openGame(chrome.context, server.url, '', page);
    assert.match(await value(page, 'Canvas/Main'), /shown=true/);
    assert.strictEqual(await value(page, 'savesystem.interger'), '2', 'the save on leaving came back too');
  } finally {
    await chrome.close();
    server.stop();
  }
});

test('a save written in the browser loads on the desktop, and the other way round', async () => {
  const { execFileSync } = require('node:child_process');
  const fs = require('node:fs');
  const os = require('node:os');
  const path = require('node:path');
  const binary = process.env.PFAND_BINARY || path.join(support.root, 'build', 'test', 'frontends', 'headless', 'pfand');
  const desktop = (dir, lines) => {
    const script = path.join(dir, 'script.txt');
    fs.writeFileSync(script, lines.join('\n') + '\n');
    return execFileSync(binary, ['--headless', '--data-dir', path.join(dir, 'data'), '--script', script],
                        { env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' }, timeout: 120000 }).toString();
  };
  const server = await support.serve();
  const chrome = await support.launch(support.freshProfile('both-ways'));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pfand-both-ways-'));
  try {
    // Browser to desktop.
    let page = await support.openGame(chrome.context, server.url, '?test&nosw');
    for (const line of ['frames 2', 'set FirstSteps.Anleitunggesehen true', 'press Canvas/Spracheauswählen/Sprache2', 'set Stats.BankGeld 31337',
                        'set TowerBuild.Name "Tour Eiffel – 1€"', 'set levelmanager.XP 12.5'])
      await support.command(page, line);
    await page.evaluate(() => window.pfand.save());
    const files = await page.evaluate(() => window.FS.readdir('/data').filter((n) => !n.startsWith('.') && window.FS.isFile(window.FS.stat('/data/' + n).mode))
      .map((n) => [n, Array.from(window.FS.readFile('/data/' + n))]));
    assert.ok(files.length >= 69, `the browser saved ${files.length} files`);
    fs.mkdirSync(path.join(dir, 'data'));
    for (const [name, bytes] of files) fs.writeFileSync(path.join(dir, 'data', name), Buffer.from(bytes));
    const out = desktop(dir, ['frames 2', 'print Stats.BankGeld', 'print TowerBuild.Name', 'print levelmanager.XP', 'print savesystem.interger']);
    assert.match(out, /Stats.BankGeld = 31337/);
    assert.match(out, /TowerBuild.Name = "Tour Eiffel – 1€"/);
    assert.match(out, /levelmanager.XP = 12.5/);
    assert.match(out, /savesystem.interger = 2/);

    // Desktop to browser: the desktop changes the save, the browser starts on it.
    desktop(dir, ['frames 2', 'set Stats.BankGeld 4711', 'set TowerBuild.Name "Zweiter Turm"', 'quit']);
    await page.close();
    page = await support.openGame(chrome.context, server.url, '?test&nosw', await chrome.context.newPage());
    const written = fs.readdirSync(path.join(dir, 'data')).filter((n) => fs.statSync(path.join(dir, 'data', n)).isFile())
      .map((n) => [n, Array.from(fs.readFileSync(path.join(dir, 'data', n)))]);
    await page.evaluate((list) => { for (const [n, b] of list) window.FS.writeFile('/data/' + n, new Uint8Array(b)); }, written);
    await support.command(page, 'frames 2');
    assert.match(await support.command(page, 'print Stats.BankGeld'), /= 4711/);
    assert.match(await support.command(page, 'print TowerBuild.Name'), /= "Zweiter Turm"/);
    assert.match(await support.command(page, 'print Canvas/Hinweis'), /shown=false/, 'every file read');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    await chrome.close();
    server.stop();
  }
});
