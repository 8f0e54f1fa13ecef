// Has the browser keep the page's files (service_worker.js), so that once
// visited it opens and works with the network off, and can be installed as
// an app (manifest.webmanifest). The page works the same without: a browser
// that refuses the worker, as one may in a private window, only loses that.

export function keepForOffline() {
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('service_worker.js').catch((error) => console.warn(`Not kept for offline use: ${error}`));
}
