// The offline copy of the game. Installing caches every file of this build's list (files.json,
// written with the site by web/make-site.mjs) after checking each one's SHA-256, so a cache never
// mixes two builds; from then on the game's files come from the cache, network or none.
//
// BUILD is written into this file by make-site.mjs: a new build changes this file's bytes, the
// browser notices on the next visit, and the new worker caches the new list beside the old one,
// takes over and drops the old cache. The page then offers a reload.
'use strict';

const BUILD = '@BUILD@';
const CACHE = `horde-${BUILD}`;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

async function cacheBuild() {
  // Revalidated, not reloaded: a file the page just downloaded comes from the HTTP cache.
  const listResponse = await fetch(`files.json?build=${BUILD}`, { cache: 'no-cache' });
  if (!listResponse.ok) throw new Error(`files.json: HTTP ${listResponse.status}`);
  const list = await listResponse.clone().json();
  if (list.build !== BUILD) throw new Error(`files.json is of build ${list.build}, this worker of ${BUILD}`);
  const cache = await caches.open(CACHE);
  await Promise.all(
    list.files.map(async ({ path, sha256 }) => {
      const response = await fetch(path, { cache: 'no-cache' });
      if (!response.ok) throw new Error(`${path}: HTTP ${response.status}`);
      const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
      if (digest !== sha256) throw new Error(`${path} is not of build ${BUILD}`);
      await cache.put(path, response);
    }),
  );
  await cache.put('files.json', listResponse);
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    cacheBuild().then(
      () => self.skipWaiting(),
      async (error) => {
        // A half-filled cache is never used; the next visit tries again.
        await caches.delete(CACHE);
        throw error;
      },
    ),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) if (name.startsWith('horde-') && name !== CACHE) await caches.delete(name);
      await self.clients.claim();
    })(),
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith(
    (async () => {
      const cache = await caches.open(CACHE);
      // Every address of the page (?test included) is the one page.
      const key = request.mode === 'navigate' ? new URL('index.html', self.registration.scope).href : request;
      const hit = await cache.match(key, { ignoreSearch: true });
      return hit || fetch(request);
    })(),
  );
});
