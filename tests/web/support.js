// What the browser tests share: the site served on a free port of 127.0.0.1
// (frontends/web/serve.py, as scripts/serve-web serves it) and Debian's
// chromium driven headless by npm's playwright-core (nothing is downloaded).
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '..', '..');
const site = process.env.PFAND_WEB_SITE || path.join(root, 'build', 'web', 'frontends', 'web', 'site');

// Serves site; resolves to { url, stop }.
function serve() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(root, 'frontends', 'web', 'serve.py'), site, '--port', '0'],
                         { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const line = out.split('\n')[0];
      if (out.includes('\n')) resolve({ url: line.trim(), stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error('the server ended with ' + code)));
  });
}

// Debian's chromium, started here with a profile folder of its own (its
// IndexedDB and service worker) and driven over its debugging port, so that a
// test can kill it outright (a tab closed mid-save) and start it again on the
// same profile. Resolves to { browser, context, kill }.
async function launch(profile) {
  const child = spawn(process.env.PFAND_CHROMIUM || '/usr/bin/chromium', [
    '--headless=new', '--no-sandbox', '--remote-debugging-port=0', '--remote-debugging-address=127.0.0.1',
    '--user-data-dir=' + profile, '--no-first-run', '--no-default-browser-check', '--disable-gpu-sandbox',
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--window-size=540,960',
    // As a phone's browser: sound only after the player touched the page.
    '--autoplay-policy=user-gesture-required', 'about:blank',
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
  const endpoint = await new Promise((resolve, reject) => {
    let err = '';
    const timer = setTimeout(() => reject(new Error('chromium did not start:\n' + err)), 60000);
    child.stderr.on('data', (chunk) => {
      err += chunk;
      const found = /DevTools listening on (ws:\S+)/.exec(err);
      if (found) { clearTimeout(timer); resolve(found[1]); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error('chromium ended with ' + code + ':\n' + err)); });
  });
  const browser = await chromium.connectOverCDP(endpoint);
  const exited = new Promise((resolve) => child.on('exit', resolve));
  return {
    browser,
    context: browser.contexts()[0],
    // As a crash or a closed tab would: no page handler runs.
    kill: async () => { child.kill('SIGKILL'); await exited; },
    close: async () => { await browser.close().catch(() => {}); child.kill('SIGTERM'); await exited; },
  };
}

function freshProfile(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'pfand-browser-' + name + '-'));
}

// Opens the game and waits until it has drawn (or failed).
async function openGame(context, url, query = '', existing = null) {
  const page = existing || context.pages()[0] || await context.newPage();
  if (!existing) await page.setViewportSize({ width: 540, height: 960 });
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  await page.goto(url + query);
  await page.waitForFunction(() => (window.pfand && window.pfand.timing.firstFrame !== null) ||
                                   document.getElementById('status')?.textContent.startsWith('pfand:'),
                             null, { timeout: 120000 });
  const failed = await page.evaluate(() => document.getElementById('status')?.textContent);
  if (failed) throw new Error('the game did not start: ' + failed + '\n' + problems.join('\n'));
  page.problems = problems;
  return page;
}

// Runs one line of the text runner's commands in the page; fails on "error: ".
async function command(page, line) {
  const out = await page.evaluate((l) => window.pfand.command(l), line);
  if (out.includes('error: ')) throw new Error(line + ' -> ' + out);
  return out;
}

module.exports = { root, site, serve, launch, freshProfile, openGame, command };
