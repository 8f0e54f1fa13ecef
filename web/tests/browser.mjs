// Serves the page's folder on a local port and starts Debian's Chromium or
// Firefox, headless, with a fresh profile, to drive it through its
// DevTools protocol.

import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import puppeteer from 'puppeteer-core';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

// A static server over `folder`, as `python3 -m http.server` serves it.
// Returns {url, requests, close}: requests lists every path asked for.
export async function serve(folder) {
  const requests = [];
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    requests.push(path);
    const file = join(folder, path === '/' ? 'index.html' : path);
    try {
      if (!file.startsWith(folder) || !statSync(file).isFile()) throw new Error('not a file');
      response.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
      response.end(readFileSync(file));
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// The browser, headless, with a profile of its own, which close() removes:
// Debian's Chromium, or its Firefox where BROWSER is firefox. Nothing is
// downloaded: the browser is the system's. A call to the browser fails
// after `protocolTimeout` ms (a benchmark's choice of 20,000 files takes
// Firefox minutes).
export async function startBrowser({ protocolTimeout } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'spr2bmp-browser-'));
  const firefox = process.env.BROWSER === 'firefox';
  const args = firefox
    ? []
    : [
        '--headless',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        `--user-data-dir=${profile}`,
      ];
  // Chromium's sandbox refuses to start as root.
  if (!firefox && process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    browser: firefox ? 'firefox' : 'chrome',
    executablePath: process.env.BROWSER_PATH ?? (firefox ? '/usr/bin/firefox-esr' : '/usr/bin/chromium'),
    headless: true,
    protocolTimeout,
    args,
    userDataDir: firefox ? profile : undefined,
    defaultViewport: { width: 1280, height: 900, deviceScaleFactor: 1 },
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page in a context of its own, whose downloads go to `downloads`
// if given, and waits until the tool has loaded. Every request that the
// page makes outside the server is noted in `elsewhere` (but for data: URLs,
// which Firefox loads a font of its own from, and which leave nothing), and every breach of
// its Content-Security-Policy in `violations`.
export async function openPage(browser, url, downloads) {
  const context = await browser.createBrowserContext(
    downloads ? { downloadBehavior: { policy: 'allow', downloadPath: downloads } } : {},
  );
  const page = await context.newPage();
  const elsewhere = [];
  page.on('request', (request) => {
    if (!/^(blob|data):/.test(request.url()) && !request.url().startsWith(url)) elsewhere.push(request.url());
  });
  await page.evaluateOnNewDocument(() => {
    window.violations = [];
    document.addEventListener('securitypolicyviolation', (event) => window.violations.push(event.violatedDirective));
  });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('body[data-state="ready"]');
  return { page, elsewhere };
}

// Starts noting the longest time the page's main thread was busy, which
// longestTask() reads: where the browser has a long-task observer
// (Chromium), the longest task it reports (it reports those of 50 ms or
// more); elsewhere (Firefox) the longest gap between messages that the page
// posts itself as fast as it can take them, which any task, layout or paint
// holds up, and so does the machine where it is busy with other work.
export function watchMainThread(page) {
  return page.evaluate(() => {
    window.longestTask = 0;
    if (PerformanceObserver.supportedEntryTypes.includes('longtask')) {
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
      }).observe({ type: 'longtask' });
      return;
    }
    let last = performance.now();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const now = performance.now();
      window.longestTask = Math.max(window.longestTask, now - last);
      last = now;
      channel.port2.postMessage(0);
    };
    channel.port2.postMessage(0);
  });
}

export const longestTask = (page) => page.evaluate(() => window.longestTask);

// The page's memory as Chromium counts it: the JavaScript heaps of the page
// and of the tools' workers, the arrays' storage outside them, and the
// workers' WebAssembly memory, each worker's module exporting its tool.
// Null in Firefox, whose driver reaches no worker.
export async function memoryOf(page) {
  if (process.env.BROWSER === 'firefox') return null;
  const heap = async (client) => {
    const usage = await client.send('Runtime.getHeapUsage');
    return usage.usedSize + (usage.backingStorageSize ?? 0);
  };
  let total = await heap(page._client());
  for (const worker of page.workers())
    total += (await heap(worker.client)) + (await worker.evaluate(async () => (await import(self.location.href)).tool?.HEAPU8.byteLength ?? 0));
  return total;
}
