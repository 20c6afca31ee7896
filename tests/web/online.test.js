// The browser game against a real pfand-services: the page's fetch reaches the
// server across origins (the server allows the page's origin), the device key
// signs in with libsodium built for the browser, and a score posted in the
// game stands on the server's leaderboard.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const support = require('./support.js');

const board = 'LB_MOST_MONEY_0001';

// pfand-services on a free port of 127.0.0.1 with its own SQLite file; resolves to { url, stop }.
function startServices(origin) {
  const binary = process.env.PFAND_SERVICES_BINARY || path.join(support.root, 'build', 'test', 'server', 'pfand-services');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'pfand-services-web-'));
  return new Promise((resolve, reject) => {
    const server = spawn(binary, ['--port', '0', '--store', 'sqlite', '--db', path.join(folder, 'services.sqlite'),
                                  '--cors-origin', origin], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const found = /serving (https?:\/\/\S+)/.exec(out.split('\n')[0]);
      if (found) resolve({ url: found[1].replace(/\/$/, ''), stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error('pfand-services ended with ' + code + ':\n' + out)));
  });
}

// The site's data package with game_services_url set, byte for byte as long as
// the built one (its files sit at fixed offsets): as a site built with that setting.
function withServicesUrl(data, url) {
  const file = fs.readFileSync(path.join(support.root, 'assets', 'settings.json'));
  const at = data.indexOf(file);
  assert.ok(at >= 0 && data.indexOf(file, at + 1) < 0, 'the data package holds assets/settings.json once');
  const settings = JSON.parse(file.toString('utf8'));
  settings.game_services_url = url;
  const compact = Buffer.from(JSON.stringify(settings), 'utf8');
  assert.ok(compact.length <= file.length);
  const replaced = Buffer.concat([compact, Buffer.alloc(file.length - compact.length, ' ')]);
  return Buffer.concat([data.subarray(0, at), replaced, data.subarray(at + file.length)]);
}

test('a score posted in the browser stands on the server', async () => {
  const site = await support.serve();
  const origin = new URL(site.url).origin;
  const services = await startServices(origin);
  const chrome = await support.launch(support.freshProfile('online'));
  try {
    const data = withServicesUrl(fs.readFileSync(path.join(support.site, 'pfand.data')), services.url);
    const page = chrome.context.pages()[0] || await chrome.context.newPage();
    await page.route('**/pfand.data*', (route) => route.fulfill({ body: data, contentType: 'application/octet-stream' }));
    const refused = [];
    page.on('response', (response) => { if (response.status() >= 400) refused.push(response.status() + ' ' + response.url()); });
    await support.openGame(chrome.context, site.url, '?nosw', page);

    // The sign-in scene signs in on its own; the game scene follows it a few frames later
    // (the cash is a value of the whole game, so the scene is known by its main screen).
    await page.waitForFunction(() => window.pfand.command('print GameServices').includes('signed_in=true') &&
                                     !window.pfand.command('print Canvas/Main/Menu/ZuJobs').includes('error: '), null,
                               { timeout: 60000 });
    // No first-steps guide or language choice needed: the post goes out from the game scene as it starts.
    for (const line of ['set Stats.Geld 4321', 'call UIController.OnButtonPostToleaderboard'])
      await support.command(page, line);

    let entries = [];
    for (let tries = 0; tries < 600 && entries.length === 0; ++tries) {
      const answer = await fetch(services.url + '/v1/leaderboards/' + board + '?period=all');
      entries = (await answer.json()).entries;
      if (entries.length === 0) await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.strictEqual(entries.length, 1);
    assert.strictEqual(entries[0].score, '4321');
    // The one refusal is an answer: a new player has no cloud save yet (the
    // browser logs every 4xx as a failed resource all the same).
    assert.deepStrictEqual(refused, ['404 ' + services.url + '/v1/me/save']);
    assert.deepStrictEqual(page.problems.filter((p) => !p.startsWith('Failed to load resource: the server responded with a status of 404')), []);
  } finally {
    await chrome.close();
    services.stop();
    site.stop();
  }
});
