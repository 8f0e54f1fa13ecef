// Packing in the page, in headless Chromium (or Firefox, BROWSER=firefox):
// the pictures that spr2bmp writes of the benchmark's `large` workload
// (1,500 frames of 255 x 255, a sprite file of 93 MB) and `many` (20,000 of
// 32 x 32), chosen as files and packed back, then chosen as one zip of them,
// deflated. For each: the time from Pack to the sprite file offered, and its
// ratio to the command-line bmp2spr (BMP2SPR) packing the same pictures on
// one processor, timed as a whole process (the median of 5 runs); whether
// the file is byte for byte bmp2spr's; the longest main-thread task from
// Pack on; the page's memory after the pack (the JavaScript heaps of the
// page and its workers and their WebAssembly memory, before any garbage is
// collected; Chromium only), and the peak resident memory of the page's
// process while it packs, which holds the Blobs as well (Chromium only).
//
//   PAGE_DIR=build/web/web/page SPR2BMP=... BMP2SPR=... node web/tests/pack_benchmark.mjs [WORKLOAD...]

import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { downloaded } from './page_session.mjs';
import { longestTask, memoryOf, openPage, serve, startBrowser, watchMainThread } from './browser.mjs';
import { oneProcessorSeconds } from './one_processor.mjs';

const source = resolve(fileURLToPath(import.meta.url), '../../..');
const work = mkdtempSync(join(tmpdir(), 'spr2bmp-pack-'));

// The workload's pictures as spr2bmp writes them, in a folder with its
// palettes; returns the folder, the sprite file's name and the bytes that
// bmp2spr packs of them, the sprite file itself removed.
function workload(name) {
  const folder = join(work, name);
  const made = spawnSync('python3', ['-c', 'import sys; sys.path.insert(0, sys.argv[1]); import workloads; workloads.make(sys.argv[2], sys.argv[3], 1.0)',
    join(source, 'bench'), name, folder], { stdio: 'inherit' });
  if (made.status !== 0) throw new Error(`no workload ${name}`);
  const sprite = `${name}.spr`;
  const run = spawnSync(process.env.SPR2BMP, [sprite, 'low.pal', 'high.pal'], { cwd: folder });
  if (run.status !== 0) throw new Error(`spr2bmp: ${run.stdout}`);
  const pack = spawnSync(process.env.BMP2SPR, [sprite, 'low.pal', 'high.pal'], { cwd: folder });
  if (pack.status !== 0) throw new Error(`bmp2spr: ${pack.stdout}`);
  const bytes = readFileSync(join(folder, sprite));
  rmSync(join(folder, sprite));
  const native = oneProcessorSeconds(process.env.BMP2SPR, [sprite, 'low.pal', 'high.pal'], folder, 5, () => rmSync(join(folder, sprite)));
  return { folder, sprite, bytes, native };
}

// The renderer processes of the browser started here, by its profile.
function renderers() {
  const found = [];
  for (const pid of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (command.includes('--type=renderer') && command.includes('spr2bmp-browser-')) found.push(pid);
    } catch {
      // gone meanwhile
    }
  }
  return found;
}
const peakResident = (pid) => Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) * 1024;

const server = await serve(resolve(process.env.PAGE_DIR));
const browser = await startBrowser({}, { protocolTimeout: 1_800_000 });
const firefox = process.env.BROWSER === 'firefox';
const mb = (bytes) => (bytes === null ? 'n/a' : `${Math.round(bytes / 2 ** 20)} MB`);
try {
  for (const name of process.argv.length > 2 ? process.argv.slice(2) : ['large', 'many']) {
    const { folder, sprite, bytes, native } = workload(name);
    console.log(`${name}: bmp2spr on one processor ${native.toFixed(3)} s`);
    const downloads = join(folder, 'downloads');
    mkdirSync(downloads);
    const pictures = readdirSync(folder).filter((entry) => entry.endsWith('.bmp'));
    const zip = join(work, `${name}.zip`);
    const zipped = spawnSync('python3', ['-c', `
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as archive:
    for name in sys.argv[3:]:
        archive.write(os.path.join(sys.argv[2], name), name)
`, zip, folder, ...pictures]);
    if (zipped.status !== 0) throw new Error(zipped.stderr.toString());
    for (const [given, files] of [['files', pictures.map((picture) => join(folder, picture))], ['zip', [zip]]]) {
      rmSync(join(downloads, sprite), { force: true });
      const { page } = await openPage(browser.browser, server.url, downloads);
      await (await page.$('#pack-pictures')).uploadFile(...files);
      await (await page.$('#pack-low')).uploadFile(join(folder, 'low.pal'));
      await (await page.$('#pack-high')).uploadFile(join(folder, 'high.pal'));
      // The peak from here on.
      if (!firefox) for (const pid of renderers()) writeFileSync(`/proc/${pid}/clear_refs`, '5');
      await watchMainThread(page);
      const started = performance.now();
      await page.click('#pack-start');
      await page.waitForSelector('body[data-pack="packed"], body[data-pack="failed"]', { timeout: 1_800_000 });
      const seconds = (performance.now() - started) / 1000;
      const longest = await longestTask(page);
      const memory = await memoryOf(page);
      const resident = firefox ? null : Math.max(...renderers().map(peakResident));
      const same = Buffer.compare(await downloaded(downloads, sprite), bytes) === 0;
      console.log(`${name}: ${pictures.length} pictures as ${given}, ${mb(bytes.length)}: ${seconds.toFixed(1)} s (${(seconds / native).toFixed(1)}x bmp2spr), ` +
        `${same ? 'byte for byte' : 'NOT the same file'}, longest main-thread task ${Math.round(longest)} ms, memory after ${mb(memory)}, peak resident ${mb(resident)}`);
      await page.close();
    }
  }
} finally {
  await browser.close();
  await server.close();
  rmSync(work, { recursive: true, force: true });
}
