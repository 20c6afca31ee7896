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

// A browser with a profile of its own (its IndexedDB and service worker), so
// that a test can close it and start it again on the same saved game.
async function launch(profile, contextOptions = {}) {
  return chromium.launchPersistentContext(profile, {
    executablePath: process.env.PFAND_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=user-gesture-required'],
    viewport: { width: 540, height: 960 },
    ...contextOptions,
  });
}

function freshProfile(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'pfand-browser-' + name + '-'));
}

// Opens the game and waits until it has drawn (or failed).
async function openGame(context, url, query = '') {
  const page = context.pages()[0] || await context.newPage();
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
