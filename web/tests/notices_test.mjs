// Failures and notices in the page, in headless Chromium (or Firefox,
// BROWSER=firefox), against the command-line tool: a failure's report and
// its plain words, and bad and odd files opened as the tool opens them,
// each with the notices of what looks wrong.
//
// The environment as page_session.mjs takes it.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { memoryOf, openPage } from './browser.mjs';
import {
  MEMORY_BOUND,
  TEST_TIMEOUT,
  cellShows,
  cliPictures,
  downloadPicture,
  dropFiles,
  example,
  pageWithDownloads,
  runCli,
  sampleFolder,
  session,
  sha256,
  toolOffTheMainThread,
  useSession,
  waitForOutcome,
  withoutPosition,
} from './page_session.mjs';

useSession();

describe('a failure shows the tool report in plain words, naming the file', () => {
  // Each case gives the page the files by role (a path, a name for the
  // command line), and the command-line tool the same.
  const cases = [
    {
      what: 'a palette missing',
      files: { sprite: 'walker.spr', low: 'low.pal', high: null },
      words: /^No high palette was given/,
    },
    {
      what: 'a palette that is a folder',
      files: { sprite: 'walker.spr', low: 'LOW.PAL', high: 'high.pal' },
      folders: ['LOW.PAL'],
      // Firefox's driver refuses a folder where the chooser takes a file.
      skip: process.env.BROWSER === 'firefox' && "Firefox's driver gives no folder to a file chooser",
      words: /^The browser could not read the low palette LOW\.PAL, so the tool could not open it\./,
    },
    {
      what: 'the sprite file missing',
      files: { sprite: null, low: 'low.pal', high: 'high.pal' },
      words: /^No sprite file was given/,
    },
    {
      // The tool opens the high palette before the sprite file.
      what: 'the high palette and the sprite file missing',
      files: { sprite: null, low: 'low.pal', high: null },
      words: /^No high palette was given/,
    },
    {
      // No picture is written, so none is shown, whatever an input is named.
      what: 'a palette missing, the other named like a picture',
      files: { sprite: 'walker.spr', low: 'walker_0.bmp', high: null },
      copies: { 'walker_0.bmp': 'low.pal' },
      words: /^No high palette was given/,
    },
  ];
  for (const { what, files, folders = [], copies = {}, skip, words } of cases) {
    test(what, { skip, timeout: TEST_TIMEOUT }, async () => {
      const folder = sampleFolder(`failure-${what.replaceAll(' ', '-').replaceAll(',', '')}`);
      for (const name of folders) mkdirSync(join(folder, name));
      for (const [name, from] of Object.entries(copies)) copyFileSync(join(folder, from), join(folder, name));
      const expected = runCli(folder, [files.sprite, files.low, files.high].map((name) => name ?? ''));
      assert.equal(expected.code, 1);

      const { page } = await openPage(session.browser.browser, session.server.url);
      for (const role of ['sprite', 'low', 'high'])
        if (files[role]) await (await page.$(`#${role}-file`)).uploadFile(join(folder, files[role]));
      await page.click('#open');
      assert.equal(await waitForOutcome(page), 'failed');
      const report = await page.$eval('#failure-report', (pre) => pre.textContent);
      assert.match(report, /^Exception EFOpenError in module spr2bmp\.wasm at [0-9A-F]{8}\.\n/);
      assert.equal(withoutPosition(report), withoutPosition(expected.report));
      assert.match(await page.$eval('#failure-words', (p) => p.textContent), words);
      assert.equal(await page.$eval('#viewer', (viewer) => viewer.hidden), true);
      await page.close();
    });
  }
});

describe('bad and odd files open as the tool opens them, with a notice of what looks wrong', () => {
  // Bytes of a JPEG's start, as a camera writes them: the tool reads them as
  // 55,551 frames of 255 x 224.
  const jpeg = Buffer.concat([Buffer.from('ffd8ffe000104a46494600010101004800480000ffdb0043', 'hex'), Buffer.alloc(9_900, 0x28)]);
  let random = Buffer.alloc(0);
  for (let k = 0; random.length < 4096; k++) random = Buffer.concat([random, createHash('sha256').update(`${k}`).digest()]);
  const low = { name: 'low.pal', bytes: example('low.pal') };
  const high = { name: 'high.pal', bytes: example('high.pal') };
  const walker = { name: 'walker.spr', bytes: example('walker.spr') };
  // Each case drops files on the page's slots, by role; `compare` checks
  // frame 0 against the command line's, where that writes little.
  const cases = [
    {
      what: 'the 4 bytes ff ff ff ff as the sprite file',
      sprite: { name: 'four.spr', bytes: Buffer.from([0xff, 0xff, 0xff, 0xff]) },
      status: /^four\.spr: 65535 frames of 255 × 255/,
      notices: [/^The header of four\.spr says 65535 frames of 255 × 255, 17\.\d GB of pictures, but the file of 4 bytes holds the records of none of them: frames 1 to 65535 are all background\.$/],
    },
    {
      what: 'a JPEG as the sprite file',
      sprite: { name: 'photo.jpg', bytes: jpeg },
      status: /^photo\.jpg: 55551 frames of 255 × 224/,
      notices: [/says 55551 frames of 255 × 224, .* holds the records of only 1240: frames 1241 to 55551 are all background/, /^1240 frames have their blocks running past the end of photo\.jpg/],
    },
    {
      what: '4 KiB of random bytes as the sprite file',
      sprite: { name: 'random.bin', bytes: random },
      status: /^random\.bin: \d+ frames of \d+ × \d+/,
      notices: [/holds the records of only 512/, /running past the end of random\.bin/],
    },
    {
      what: 'an empty sprite file',
      sprite: { name: 'empty.spr', bytes: Buffer.alloc(0) },
      status: /^empty\.spr: 0 frames of 0 × 0/,
      notices: [/^The sprite file empty\.spr is 0 bytes, shorter than its 4-byte header/],
    },
    {
      what: 'a sprite file cut inside its directory',
      sprite: { name: 'walker.spr', bytes: walker.bytes.subarray(0, 30) },
      status: /^walker\.spr: 6 frames of 64 × 64/,
      notices: [/the file of 30 bytes holds the records of only 4: frames 5 to 6 are all background/, /^3 frames have their blocks running past the end of walker\.spr.*\(the first: frame 1\)/],
      compare: true,
    },
    // A color is three bytes: the end cuts one, or falls between two.
    {
      what: 'a short palette',
      low: { name: 'low.pal', bytes: low.bytes.subarray(0, 100) },
      status: /^walker\.spr: 6 frames/,
      notices: [/^The low palette low\.pal is 100 bytes, shorter than a palette's 384: color 33 lacks its green and blue bytes, read as 0, and colors 34 to 127 read as black\.$/],
      compare: true,
    },
    {
      what: 'a palette short of its last blue byte',
      low: { name: 'low.pal', bytes: low.bytes.subarray(0, 383) },
      status: /^walker\.spr: 6 frames/,
      notices: [/^The low palette low\.pal is 383 bytes, shorter than a palette's 384: color 127 lacks its blue byte, read as 0\.$/],
      compare: true,
    },
    {
      what: 'a palette short of its last color',
      high: { name: 'high.pal', bytes: high.bytes.subarray(0, 381) },
      status: /^walker\.spr: 6 frames/,
      notices: [/^The high palette high\.pal is 381 bytes, shorter than a palette's 384: color 255 reads as black\.$/],
    },
    {
      what: 'one file in two roles',
      high: low,
      status: /^walker\.spr: 6 frames/,
      notices: [/^low\.pal is given as both the low palette and the high palette\.$/],
      compare: true,
    },
    {
      what: 'two palettes of one name, from two folders',
      low: { name: 'palette.pal', bytes: low.bytes },
      high: { name: 'palette.pal', bytes: high.bytes },
      status: /^walker\.spr: 6 frames/,
      notices: [/^The low palette and the high palette are two files named palette\.pal: the tool is given the high palette as high\/palette\.pal\.$/],
      // Two names on the command line for the same pictures.
      cli: [walker, low, high],
      compare: true,
    },
    {
      // The tool writes frame 2's picture over the palette, read by then.
      what: 'a palette named like a picture',
      low: { name: 'walker_2.bmp', bytes: low.bytes },
      status: /^walker\.spr: 6 frames/,
      notices: [],
      compare: 2,
    },
  ];
  for (const { what, status, notices, compare, cli, ...given } of cases) {
    test(what, { timeout: TEST_TIMEOUT }, async () => {
      const files = { sprite: walker, low, high, ...given };
      const { page, downloads } = await pageWithDownloads(`odd-${what.replaceAll(' ', '-').replaceAll(',', '')}`);
      for (const role of ['sprite', 'low', 'high']) await dropFiles(page, [files[role]], role);
      assert.equal(await waitForOutcome(page), 'opened');
      assert.match(await page.$eval('#status', (status) => status.textContent), status);
      const shown = await page.$$eval('#notices li', (items) => items.map((item) => item.textContent));
      assert.equal(shown.length, notices.length, shown.join('\n'));
      notices.forEach((notice, k) => assert.match(shown[k], notice));
      if (compare !== undefined) {
        const frame = compare === true ? 0 : compare;
        const expected = cliPictures(`odd-cli-${what.replaceAll(' ', '-').replaceAll(',', '')}`, cli ?? [files.sprite, files.low, files.high]);
        assert.equal(expected.code, 0);
        await page.waitForSelector(`.cell[data-frame="${frame}"]:not([aria-busy])`);
        assert.ok(await cellShows(page, frame, expected.bytes[`walker_${frame}.bmp`]), `frame ${frame} as the grid shows it`);
        const picture = await downloadPicture(page, downloads, frame);
        assert.equal(sha256(picture.bytes), expected.pictures[picture.name]);
      }
      await page.waitForFunction(() => !document.querySelector('.cell[aria-busy]'));
      assert.ok(await toolOffTheMainThread(page), 'the tool runs on the main thread');
      const memory = await memoryOf(page);
      assert.ok(memory === null || memory < MEMORY_BOUND, `${memory} bytes`);
      await page.close();
    });
  }
});
