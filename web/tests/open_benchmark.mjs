// Times how long the page takes to open the benchmark's `many` workload,
// 20,000 frames of 32 x 32, in headless Chromium (or Firefox,
// BROWSER=firefox): from the files chosen to the grid drawn, as the page
// measures it, and as the test driver sees it.
//
//   PAGE_DIR=build/web/web/page node web/tests/open_benchmark.mjs [RUNS]

import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openPage, serve, startBrowser } from './browser.mjs';

const source = resolve(fileURLToPath(import.meta.url), '../../..');
const runs = Number(process.argv[2] ?? 7);
const folder = mkdtempSync(join(tmpdir(), 'spr2bmp-open-'));
const made = spawnSync('python3', ['-c', 'import sys; sys.path.insert(0, sys.argv[1]); import workloads; workloads.make("many", sys.argv[2])',
  join(source, 'bench'), folder], { stdio: 'inherit' });
if (made.status !== 0) process.exit(1);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const server = await serve(resolve(process.env.PAGE_DIR));
const chromium = await startBrowser();
try {
  const page = [], driver = [];
  for (let run = 0; run < runs; run++) {
    const { page: tab } = await openPage(chromium.browser, server.url);
    const started = performance.now();
    await (await tab.$('#any-files')).uploadFile(...['many.spr', 'low.pal', 'high.pal'].map((file) => join(folder, file)));
    await tab.waitForSelector('body[data-state="opened"]', { timeout: 120_000 });
    driver.push(performance.now() - started);
    page.push(Number(await tab.evaluate(() => document.body.dataset.openMs)));
    await tab.close();
  }
  console.log(`many (20,000 frames of 32 x 32), ${runs} runs, medians:`);
  console.log(`  the page, from the files chosen to the grid drawn: ${median(page)} ms (${page.join(', ')})`);
  console.log(`  the driver, from choosing the files to the page opened: ${Math.round(median(driver))} ms`);
} finally {
  await chromium.close();
  await server.close();
  rmSync(folder, { recursive: true, force: true });
}
