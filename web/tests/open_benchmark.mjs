// The page with sprite files of every size, in headless Chromium (or
// Firefox, BROWSER=firefox): 20,000 and 65,535 frames of 32 x 32 with random
// blocks (the benchmark's `many` workload, and the same grown), 1,500 of
// 255 x 255 (`large`) and the 4-byte file ff ff ff ff, which says 65,535
// frames of 255 x 255. For each: the time from choosing the files to the
// first frames drawn, the time to scroll to the last frame, the time and
// size of the zip, the GIF, the APNG and the sheet (the 4-byte file's zip
// alone), each with its ratio to the command-line spr2bmp (SPR2BMP) writing
// the pictures on one processor, timed as a whole process (the median of 3
// runs), the longest time the main thread was busy meanwhile, and the peak
// memory of the page and its worker (Chromium only).
//
//   PAGE_DIR=build/web/web/page SPR2BMP=... node web/tests/open_benchmark.mjs [WORKLOAD...]

import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { longestTask, memoryOf, openPage, serve, startBrowser, watchMainThread } from './browser.mjs';
import { oneProcessorSeconds } from './one_processor.mjs';

const source = resolve(fileURLToPath(import.meta.url), '../../..');
const work = mkdtempSync(join(tmpdir(), 'spr2bmp-open-'));

// Makes a workload of bench/workloads.py in a folder of its own, scaled as
// it says; returns the folder.
function workload(name, scale = 1) {
  const folder = join(work, `${name}-${scale}`);
  const made = spawnSync('python3', ['-c', 'import sys; sys.path.insert(0, sys.argv[1]); import workloads; workloads.make(sys.argv[2], sys.argv[3], float(sys.argv[4]))',
    join(source, 'bench'), name, folder, String(scale)], { stdio: 'inherit' });
  if (made.status !== 0) throw new Error(`no workload ${name}`);
  return folder;
}

// Each file of every frame: its button and the status that says it is made.
const EXPORTS = [
  { button: 'download-all', made: /\.zip: \d+ pictures?, (\d+) bytes/ },
  { button: 'download-gif', made: /\.gif: \d+ frames? at .*, (\d+) bytes/ },
  { button: 'download-apng', made: /_animated\.png: \d+ frames? at .*, (\d+) bytes/ },
  { button: 'download-sheet', made: /_sheet\.png and .*\.json: \d+ frames?() in/ },
];

const WORKLOADS = {
  // The workload's count, scaled to 65,535.5, is cut to 65,535.
  '20000x32': () => ({ folder: workload('many'), sprite: 'many.spr' }),
  '65535x32': () => ({ folder: workload('many', 65535.5 / 20000), sprite: 'many.spr' }),
  '1500x255': () => ({ folder: workload('large'), sprite: 'large.spr' }),
  'ffffffff': () => {
    // A workload of one frame, for its palettes.
    const folder = workload('many', 1 / 20000);
    writeFileSync(join(folder, 'four.spr'), Buffer.from([0xff, 0xff, 0xff, 0xff]));
    return { folder, sprite: 'four.spr', exports: EXPORTS.slice(0, 1) };
  },
};

const server = await serve(resolve(process.env.PAGE_DIR));
const browser = await startBrowser({}, { protocolTimeout: 1_800_000 });
const mb = (bytes) => (bytes === null ? 'n/a' : `${Math.round(bytes / 2 ** 20)} MB`);
try {
  for (const name of process.argv.length > 2 ? process.argv.slice(2) : Object.keys(WORKLOADS)) {
    const { folder, sprite, exports = EXPORTS } = WORKLOADS[name]();
    const downloads = join(folder, 'downloads');
    mkdirSync(downloads);
    const { page } = await openPage(browser.browser, server.url, downloads);
    await watchMainThread(page);
    let peak = null;
    let sampling = true;
    const sampler = (async () => {
      while (sampling) {
        const memory = await memoryOf(page).catch(() => null);
        if (memory !== null) peak = Math.max(peak ?? 0, memory);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    })();

    const chosen = performance.now();
    await (await page.$('#any-files')).uploadFile(...[sprite, 'low.pal', 'high.pal'].map((file) => join(folder, file)));
    await page.waitForSelector('.cell:not([aria-busy])', { timeout: 120_000 });
    const firstFrames = performance.now() - chosen;
    const count = await page.$eval('#status', (status) => Number(/: (\d+) frames/.exec(status.textContent)[1]));

    const scrolled = performance.now();
    await page.$eval('#grid', (grid) => {
      grid.scrollTop = grid.scrollHeight;
    });
    await page.waitForSelector(`.cell[data-frame="${count - 1}"]:not([aria-busy])`, { timeout: 120_000 });
    const scrolling = performance.now() - scrolled;

    // spr2bmp writing the pictures, the tool's part of every export.
    const native = oneProcessorSeconds(process.env.SPR2BMP, [sprite, 'low.pal', 'high.pal'], folder, 3, () => {
      for (const entry of readdirSync(folder)) if (entry.endsWith('.bmp')) rmSync(join(folder, entry));
    });
    const made = [];
    for (const { button, made: done } of exports) {
      const started = performance.now();
      await page.click('#export-menu > summary');
      await page.click(`#${button}`);
      // Asked four times a second, as an export may take longer than one
      // call to the browser may wait.
      let said = '';
      while (!done.test(said) && !/could not be made/.test(said)) {
        await new Promise((resolve) => setTimeout(resolve, 250));
        said = await page.$eval('#status', (status) => status.textContent);
      }
      const seconds = (performance.now() - started) / 1000;
      const size = done.exec(said)?.[1];
      made.push(`${button.replace(/^download-/, '')} ${done.test(said) ? `${seconds.toFixed(1)} s (${(seconds / native).toFixed(1)}x spr2bmp)${size ? `, ${(size / 2 ** 20).toFixed(1)} MB` : ''}` : 'refused'}`);
    }
    const longest = await longestTask(page);
    sampling = false;
    await sampler;
    console.log(`${name}: ${count} frames, sprite file ${statSync(join(folder, sprite)).size} bytes`);
    console.log(`  first frames drawn ${Math.round(firstFrames)} ms after the files were chosen; scrolled to the last in ${Math.round(scrolling)} ms`);
    console.log(`  spr2bmp on one processor ${native.toFixed(3)} s; ${made.join('; ')}`);
    console.log(`  longest main-thread task ${Math.round(longest)} ms; peak memory ${mb(peak)}`);
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
  rmSync(work, { recursive: true, force: true });
}
