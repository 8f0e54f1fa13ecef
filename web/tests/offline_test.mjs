// The page once visited, with the network off: what its service worker
// keeps, a new build's files in place of an old one's, and the manifest that
// makes it installable.
//
// CMAKE: the cmake that writes a new build's service worker, as the build
// does; the others as page_session.mjs takes them.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { openPage, serve } from './browser.mjs';
import { PAGE_DIR, SAMPLE, SOURCE_DIR, TEST_TIMEOUT, downloadPicture, runCli, sampleFolder, session, sha256, useSession, waitForOutcome } from './page_session.mjs';

useSession();

const firefox = process.env.BROWSER === 'firefox';

// A copy of the page's folder, served on a port of its own until the test
// `t` ends, so that the test may change it as a new build does, or take its
// server down.
async function servedCopy(t, name) {
  const folder = join(session.work, name);
  cpSync(PAGE_DIR, folder, { recursive: true });
  const server = await serve(folder);
  t.after(() => server.close(), { timeout: TEST_TIMEOUT });
  return { folder, server };
}

// Opens the page for the test `t` and waits until its service worker has
// kept its files.
async function visit(t, server, downloads) {
  const opened = await openPage(session.browser.browser, server.url, downloads);
  t.after(() => opened.page.close(), { timeout: TEST_TIMEOUT });
  await opened.page.evaluate(async () => {
    await navigator.serviceWorker.ready;
  });
  return opened;
}

// Cuts the page off the network: its own requests and its service
// worker's. Chromium's driver reaches both, the worker as a target of its
// own. Firefox's offline mode (153 ESR) leaves the service worker's
// requests alone, so there the server is taken down as well, as when it is
// stopped: nothing can answer then.
async function goOffline(page, server) {
  await page.setOfflineMode(true);
  if (firefox) return server.close();
  for (const target of session.browser.browser.targets().filter((target) => target.type() === 'service_worker')) {
    const client = await target.createCDPSession();
    await client.send('Network.enable');
    await client.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  }
}

async function reload(page) {
  await page.reload({ waitUntil: 'load' });
  await page.waitForSelector('body[data-state="ready"]', { timeout: 30_000 });
}

// The page's caches: {name: [the path of every file kept]}.
const kept = (page) =>
  page.evaluate(async () => {
    const found = {};
    for (const name of await caches.keys())
      found[name] = (await (await caches.open(name)).keys()).map((request) => new URL(request.url).pathname).sort();
    return found;
  });

// The files that the built service worker keeps, as the build listed them.
function listedFiles(folder) {
  const [, list] = /^const FILES = \[(.*)\];$/m.exec(readFileSync(join(folder, 'service_worker.js'), 'utf8'));
  return JSON.parse(`[${list.replaceAll("'", '"')}]`);
}

test('once visited, it opens the sample and gives a picture byte for byte with the network off', { timeout: TEST_TIMEOUT }, async (t) => {
  const expected = runCli(sampleFolder('offline-cli'), SAMPLE);
  const { folder, server } = await servedCopy(t, 'offline');
  const downloads = join(session.work, 'offline-downloads');
  mkdirSync(downloads);
  const { page, elsewhere } = await visit(t, server, downloads);

  // Every file of the page's folder and its rooms as built, the folder
  // itself for its index.html, and the worker alone left to the browser.
  const files = readdirSync(folder, { recursive: true }).filter((name) => name !== 'service_worker.js' && statSync(join(folder, name)).isFile());
  assert.deepEqual(Object.values(await kept(page)), [['/', ...files.map((name) => `/${name}`)].sort()]);

  const asked = server.requests.length;
  await goOffline(page, server);
  await reload(page);
  await (await page.$('#any-files')).uploadFile(...SAMPLE.map((file) => join(SOURCE_DIR, 'examples', file)));
  assert.equal(await waitForOutcome(page), 'opened');
  const picture = await downloadPicture(page, downloads, 3);
  assert.equal(sha256(picture.bytes), expected.pictures[picture.name]);
  if (!firefox) assert.deepEqual(server.requests.slice(asked), [], 'asked of the server while offline');
  assert.deepEqual(elsewhere, []);
  assert.deepEqual(await page.evaluate(() => window.violations), []);
});

test('a new build shows at once, online, and its files replace the old ones in the cache', { timeout: TEST_TIMEOUT }, async (t) => {
  const { folder, server } = await servedCopy(t, 'rebuilt');
  const { page } = await visit(t, server);
  const [old] = Object.keys(await kept(page));

  // What a build does when a file changes: the file, then the worker.
  const index = join(folder, 'index.html');
  writeFileSync(index, readFileSync(index, 'utf8').replace('<title>spr2bmp:', '<title>spr2bmp rebuilt:'));
  const written = spawnSync(process.env.CMAKE, [
    `-DPAGE_DIR=${folder}`,
    `-DFILES=${listedFiles(folder).filter((file) => file !== './').join(';')}`,
    `-DTEMPLATE=${join(SOURCE_DIR, 'web', 'offline', 'service_worker.js.in')}`,
    '-P',
    join(SOURCE_DIR, 'web', 'offline', 'service_worker.cmake'),
  ]);
  assert.equal(written.status, 0, written.stderr.toString());

  const title = () => page.title();
  await reload(page);
  assert.match(await title(), /^spr2bmp rebuilt:/);
  await page.waitForFunction(
    async (old) => {
      const names = await caches.keys();
      return names.length === 1 && names[0] !== old;
    },
    { timeout: 30_000 },
    old,
  );
  await goOffline(page, server);
  await reload(page);
  assert.match(await title(), /^spr2bmp rebuilt:/);
});

test('can be installed: its manifest names it, its scope and its icon', { timeout: TEST_TIMEOUT }, async (t) => {
  // Chromium installs nothing from a private context, which a new context
  // is: this test takes the profile's own.
  const page = await session.browser.browser.defaultBrowserContext().newPage();
  t.after(() => page.close(), { timeout: TEST_TIMEOUT });
  await page.goto(session.server.url, { waitUntil: 'load' });
  await page.waitForSelector('body[data-state="ready"]');
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    const manifest = await (await fetch(link.href)).json();
    const icon = await fetch(new URL(manifest.icons[0].src, link.href));
    return { ...manifest, icon: [icon.ok, icon.headers.get('Content-Type')] };
  });
  assert.deepEqual(
    [manifest.name, manifest.start_url, manifest.scope, manifest.display, manifest.icon],
    ['spr2bmp: the frames of a sprite file', './', './', 'standalone', [true, 'image/svg+xml']],
  );
  if (!firefox) {
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
    });
    const client = await page.createCDPSession();
    assert.deepEqual((await client.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    assert.deepEqual((await client.send('Page.getAppManifest')).errors, []);
  }
});
