// Serves the page's folder on a local port and starts Debian's Chromium or
// Firefox, headless, with a fresh profile, to drive it through its
// DevTools protocol.

import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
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
// Debian's Chromium, or its Firefox where BROWSER is firefox, with the
// preferences `firefoxPrefs` (Firefox has no emulation of a color scheme
// or a pointer that the driver reaches). Nothing is downloaded: the
// browser is the system's. A call to the browser fails after
// `protocolTimeout` ms (a benchmark's choice of 20,000 files takes Firefox
// minutes).
export async function startBrowser(firefoxPrefs = {}, { protocolTimeout } = {}) {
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
    extraPrefsFirefox: firefoxPrefs,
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

// The processes of the browser: its own and all it started, by their
// /proc entries.
function browserProcesses(browser) {
  const parents = new Map();
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      // The parent's pid follows the command's name, in parentheses.
      parents.set(pid, readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[1]);
    } catch {
      // Ended meanwhile.
    }
  }
  const tree = new Set([String(browser.process().pid)]);
  for (let grown = true; grown; ) {
    grown = false;
    for (const [pid, parent] of parents)
      if (tree.has(parent) && !tree.has(pid)) {
        tree.add(pid);
        grown = true;
      }
  }
  return [...tree];
}

// The memory that the browser's processes hold (resident, in bytes), and
// the most that each has held since the last call: {now, peak}, summed over
// them. Each call starts their peaks anew. What the browser holds outside
// any script's heap, such as the Blobs it keeps, is counted too.
export function browserMemory(browser) {
  let now = 0;
  let peak = 0;
  for (const pid of browserProcesses(browser)) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      const kib = (field) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(status)?.[1] ?? 0) * 1024;
      now += kib('VmRSS');
      peak += kib('VmHWM');
      writeFileSync(`/proc/${pid}/clear_refs`, '5');
    } catch {
      // Ended meanwhile.
    }
  }
  return { now, peak };
}
