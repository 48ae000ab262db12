// Keeps every file of the page (the list and the cache name are written in at build time), so a
// second visit plays without the network. Files come from the kept copy first; a new build has a new
// cache name, and the old copy is dropped once the new one is complete.
const CACHE = "@CACHE@";
const FILES = [@FILES@];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("crowdrun-") && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  // The page's address carries the game's options; the kept page is the same for all of them.
  const url = new URL(event.request.url);
  const key = url.origin === self.location.origin && url.pathname.endsWith("/") ? new Request(url.origin + url.pathname) : event.request;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(key).then((kept) => kept || fetch(event.request))));
});
