// A sprite file of 65,535 frames in the page, in headless Chromium (or
// Firefox, BROWSER=firefox), against the command-line tool: only the cells
// on screen drawn, the last frame offered, and the zip of them all
// cancelled and made whole, within the memory bound.
//
// The environment as page_session.mjs takes it.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { memoryOf } from './browser.mjs';
import {
  LONG_TEST_TIMEOUT,
  MEMORY_BOUND,
  downloadPicture,
  downloaded,
  pageWithDownloads,
  press,
  runCli,
  sampleFolder,
  sha256,
  toolOffTheMainThread,
  unpackWorkerStops,
  useSession,
  waitForOutcome,
  wanderingSprite,
  zipEntries,
} from './page_session.mjs';

useSession();

test('opens 65,535 frames, draws only the cells on screen and zips them all as the tool writes them', { timeout: LONG_TEST_TIMEOUT }, async () => {
  const frames = 65535;
  const folder = sampleFolder('many');
  writeFileSync(join(folder, 'many.spr'), wanderingSprite(frames));
  const expected = runCli(folder, ['many.spr', 'low.pal', 'high.pal']);
  assert.equal(Object.keys(expected.pictures).length, frames);

  const { page, downloads } = await pageWithDownloads('many');
  await (await page.$('#any-files')).uploadFile(...['many.spr', 'low.pal', 'high.pal'].map((file) => join(folder, file)));
  assert.equal(await waitForOutcome(page), 'opened');
  assert.match(await page.$eval('#status', (status) => status.textContent), /^many\.spr: 65535 frames of 32 × 32/);
  const onScreen = await page.$$eval('.cell', (cells) => cells.length);
  assert.ok(onScreen > 0 && onScreen < 500, `${onScreen} cells drawn`);
  await page.$eval('#grid', (grid) => {
    grid.scrollTop = grid.scrollHeight;
  });
  await page.waitForSelector(`.cell[data-frame="${frames - 1}"]:not([aria-busy])`);
  assert.equal(await page.$('.cell[data-frame="0"]'), null);
  const last = await downloadPicture(page, downloads, frames - 1);
  assert.equal(sha256(last.bytes), expected.pictures[`many_${frames - 1}.bmp`]);

  // Cancelled once its progress shows, then made whole.
  await press(page, '#download-all');
  await page.waitForSelector('#progress:not([hidden])', { timeout: 30_000 });
  // Said once, on the status line, with Cancel before it.
  await page.waitForFunction(() => /^Making many\.zip: \d+ % of 65535 pictures…$/.test(document.getElementById('status').textContent), { timeout: 30_000 });
  assert.equal(await page.$eval('#progress', (progress) => progress.textContent.trim()), 'Cancel');
  await page.click('#cancel');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'many.zip was cancelled.');
  assert.equal(await page.$eval('#progress', (progress) => progress.hidden), true);
  assert.ok(await unpackWorkerStops(page), 'the zip is still being made');
  await press(page, '#download-all');
  const zip = await downloaded(downloads, 'many.zip');
  assert.deepEqual(zipEntries(zip), expected.pictures);
  const memory = await memoryOf(page);
  assert.ok(memory === null || memory < MEMORY_BOUND, `${memory} bytes`);
  assert.ok(await toolOffTheMainThread(page), 'the tool runs on the main thread');
  await page.close();
});
