// The offline copy of the game: every file of the site cached at install, the
// game served from the cache from then on (network first only for what the
// cache lacks). The cache is named after the build (the line below is written
// by stamp-site), so a new version installs beside the old one and takes its
// place at once; the next start of the game is the new version.
'use strict';
const VERSION = 'development';
const CACHE = 'pfand-' + VERSION;
const FILES = ['./', 'index.html', 'app.js', 'mirror.js', 'pfand.js', 'pfand.wasm', 'pfand.data',
               'manifest.webmanifest', 'icon.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('pfand-') && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    // The address with its query (?test) is the same page.
    cache.match(request, { ignoreSearch: true }).then((hit) => hit || fetch(request))));
});
