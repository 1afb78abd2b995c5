// The service worker: the site's files kept at the first visit, so that the page plays with the
// network off and can be installed; the network is asked first, so that a new version is seen.
'use strict';

const SiteCache = 'wander-site';
const SiteFiles = ['index.html', 'wander_page.js', 'wander_layout.js', 'wander_input.js',
                   'wander_describe.js', 'wander_embed.js', 'wander_page.css', 'wander.js',
                   'wander.wasm', 'world.zip', 'wander.webmanifest', 'wander-192.png',
                   'wander-512.png'];
// The world builder (wander-build.js and .wasm) is fetched only when sources are opened, and
// kept as it passes.
// Other files of the site that the page fetches are kept as they pass; worlds are not (the page
// keeps the last one it opened).
const SiteFileKinds = /\.(html|js|css|wasm|png|webmanifest)$/;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(SiteCache).then(function (cache) { return cache.addAll(SiteFiles); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(self.clients.claim());
});

// The address a file of the site is kept under: its path without the query, a folder's being
// its index.html; null for anything else.
function SiteKey(request) {
  const address = new URL(request.url);
  if (address.origin !== self.location.origin) return null;
  const path = address.pathname.endsWith('/') ? address.pathname + 'index.html' : address.pathname;
  return SiteFileKinds.test(path) ? address.origin + path : null;
}

self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET') return;
  const key = SiteKey(request);
  event.respondWith(fetch(request).then(function (response) {
    if (key !== null && response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(SiteCache).then(function (cache) { return cache.put(key, copy); }));
    }
    return response;
  }).catch(function (error) {
    const kept = key !== null ? caches.match(key, { cacheName: SiteCache }) : Promise.resolve(null);
    return kept.then(function (response) {
      return response || caches.match(request, { ignoreSearch: true });
    }).then(function (response) {
      if (response) return response;
      throw error;
    });
  }));
});
