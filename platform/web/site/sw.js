// The offline copy: the page, the code and the content, cached on the first visit and served
// from the cache after that. The build stamps its version below, so that a new build replaces the
// whole copy at once (never a new page with old code).
'use strict';
const VERSION = '@TESSERA_BUILD@';
const CACHE = 'tessera-' + VERSION;
const FILES = ['./', 'index.html', 'tessera.js', 'tessera.wasm', 'tessera.data', 'manifest.webmanifest',
  'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('tessera-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(request, {ignoreSearch: true}).then((hit) => hit || fetch(request))));
});
