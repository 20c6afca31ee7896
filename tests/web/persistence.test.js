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
    for (const line of ['press Canvas/Spracheauswählen/Sprache1', 'frames 1', 'press Canvas/Main/Menu/ZuJobs',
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

    // No save asked for: the page saves itself as it goes (pagehide).
    await support.command(page, 'set Stats.BankGeld 777');
    await page.goto('about:blank');
    await page.waitForTimeout(1000);
    page = await support.openGame(chrome.context, server.url, '?nosw', page);
    assert.strictEqual(await value(page, 'Stats.BankGeld'), '777');
    assert.deepStrictEqual(page.problems, []);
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
        // Three keys written by the same save tell one save from a mix.
        const bank = Number(await value(page, 'Stats.BankGeld'));
        const level = Number(await value(page, 'levelmanager.Level'));
        const geld = Number(await value(page, 'Stats.Geld'));
        assert.strictEqual(bank - 5000, level, `BankGeld ${bank} and Level ${level} come from different saves`);
        assert.strictEqual(geld - 9000, level, `Geld ${geld} and Level ${level} come from different saves`);
        assert.ok(level === round - 1 || level === last, `round ${round} loaded save ${level}, last whole one ${last}`);
        if (level === round - 1) ++newer; else ++older;
        last = level;
        assert.match(await value(page, 'Canvas/Hinweis'), /shown=false/, 'no value was unreadable');
      } else {
        await support.command(page, 'press Canvas/Spracheauswählen/Sprache1');
      }
      if (round === rounds) {
        await chrome.close();
        break;
      }
      await support.command(page, `set levelmanager.Level ${round}`);
      await support.command(page, `set Stats.BankGeld ${5000 + round}`);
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
