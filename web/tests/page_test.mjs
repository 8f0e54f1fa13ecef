// The page in headless Chromium (or Firefox, BROWSER=firefox), against the
// command-line tool: the pictures it shows and offers, the zip, the
// reports, and what it loads.
//
// SCREENSHOT_DIR: where the page's screenshot goes; the others as
// page_session.mjs takes them.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { memoryOf, openPage } from './browser.mjs';
import {
  LONG_TEST_TIMEOUT,
  SAMPLE,
  SOURCE_DIR,
  TEST_TIMEOUT,
  cellShows,
  cliPictures,
  downloadPicture,
  downloaded,
  dropFiles,
  example,
  pageWithDownloads,
  runCli,
  sampleFolder,
  session,
  sha256,
  unpackWorkerStops,
  useSession,
  waitForOutcome,
  withoutPosition,
  zipEntries,
} from './page_session.mjs';

// Whether the tool's module is loaded in the worker alone, so that its runs
// never hold up the page. How long the main thread is busy at a time is the
// benchmark's to measure (open_benchmark.mjs), not a test's.
const toolOffTheMainThread = (page) => page.evaluate(() => typeof Spr2bmp === 'undefined');

const { SCREENSHOT_DIR } = process.env;

useSession();

describe('the sample', () => {
  let page;
  let downloads;
  let elsewhere;
  let expected;

  before(async () => {
    expected = runCli(sampleFolder('cli'), SAMPLE);
    assert.equal(expected.code, 0);
    ({ page, downloads, elsewhere } = await pageWithDownloads('sample'));
    const choose = await page.$('#any-files');
    await choose.uploadFile(...SAMPLE.map((file) => join(SOURCE_DIR, 'examples', file)));
    assert.equal(await waitForOutcome(page), 'opened');
  }, { timeout: TEST_TIMEOUT });

  after(() => page?.close(), { timeout: TEST_TIMEOUT });

  test('tells the three files apart by their names and shows every frame with its number and block', { timeout: TEST_TIMEOUT }, async () => {
    assert.deepEqual(
      await page.$$eval('.chosen', (spans) => spans.map((span) => span.textContent)),
      ['walker.spr', 'low.pal', 'high.pal'],
    );
    assert.match(await page.$eval('#status', (status) => status.textContent), /^walker\.spr: 6 frames of 64 × 64/);
    const cells = await page.$$eval('.cell', (cells) => cells.map((cell) => [...cell.querySelectorAll('p')].map((p) => p.textContent)));
    // The blocks as the sample's directory holds them.
    const sprite = readFileSync(join(SOURCE_DIR, 'examples', 'walker.spr'));
    assert.deepEqual(
      cells,
      [0, 1, 2, 3, 4, 5].map((frame) => {
        const at = 4 + 8 * frame;
        return [`${frame}`, `${sprite[at]},${sprite[at + 1]} ${sprite[at + 2]}×${sprite[at + 3]}`];
      }),
    );
  });

  test('offers each picture byte for byte as the tool writes it, under its name', { timeout: TEST_TIMEOUT }, async () => {
    const offered = {};
    for (let frame = 0; frame < 6; frame++) {
      const { name, bytes } = await downloadPicture(page, downloads, frame);
      offered[name] = sha256(bytes);
    }
    assert.deepEqual(offered, expected.pictures);
  });

  test('offers a zip that holds exactly the pictures of the tool', { timeout: TEST_TIMEOUT }, async () => {
    await page.click('#download-all');
    const zip = join(downloads, 'walker.zip');
    await downloaded(downloads, 'walker.zip');
    // Python's zipfile reads it, checking each entry's CRC, and gives the
    // methods of its entries.
    const listing = spawnSync('python3', ['-c', `
import hashlib, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    assert archive.testzip() is None
    print(json.dumps({entry.filename: hashlib.sha256(archive.read(entry)).hexdigest() for entry in archive.infolist()}))
    print(json.dumps(sorted({entry.compress_type for entry in archive.infolist()})))
`, zip]);
    assert.equal(listing.status, 0, listing.stderr.toString());
    const [pictures, methods] = listing.stdout.toString().trim().split('\n').map((line) => JSON.parse(line));
    assert.deepEqual(pictures, expected.pictures);
    // Deflated (8), as deflating makes each of the sample's pictures smaller.
    assert.deepEqual(methods, [8]);
    assert.deepEqual(zipEntries(readFileSync(zip)), expected.pictures);
  });

  test('draws the frames as the README picture shows them', { timeout: TEST_TIMEOUT }, async () => {
    await page.select('#zoom', '2');
    const shots = [];
    for (let frame = 0; frame < 6; frame++) {
      // The cells are made again at the new zoom: each is taken once drawn.
      const canvas = await page.waitForSelector(`.cell[data-frame="${frame}"]:not([aria-busy]) canvas`);
      shots.push(`data:image/png;base64,${await canvas.screenshot({ encoding: 'base64' })}`);
    }
    const readme = `data:image/png;base64,${readFileSync(join(SOURCE_DIR, 'examples', 'walker.png')).toString('base64')}`;
    // Compared pixel by pixel in a blank page: the README picture holds the
    // six pictures at twice their size, 8 pixels apart.
    const blank = await session.browser.browser.newPage();
    const differences = await blank.evaluate(async (readme, shots) => {
      const pixels = async (url) => {
        const image = new Image();
        image.src = url;
        await image.decode();
        const canvas = new OffscreenCanvas(image.width, image.height);
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return context.getImageData(0, 0, image.width, image.height);
      };
      const whole = await pixels(readme);
      const found = [];
      for (const [frame, shot] of shots.entries()) {
        const cell = await pixels(shot);
        let differing = cell.width === 128 && cell.height === 128 ? 0 : -1;
        for (let y = 0; differing >= 0 && y < 128; y++)
          for (let x = 0; x < 128; x++)
            for (let c = 0; c < 4; c++)
              if (cell.data[4 * (128 * y + x) + c] !== whole.data[4 * (whole.width * y + frame * 136 + x) + c]) {
                differing++;
                break;
              }
        found.push(differing);
      }
      return found;
    }, readme, shots);
    await blank.close();
    assert.deepEqual(differences, [0, 0, 0, 0, 0, 0]);
    await page.screenshot({ path: join(SCREENSHOT_DIR, `page-${process.env.BROWSER ?? 'chromium'}.png`), clip: { x: 0, y: 0, width: 1280, height: 600 } });
  });

  test('leaves the background transparent on the checkerboard, and fuchsia otherwise', { timeout: TEST_TIMEOUT }, async () => {
    // The cells are made again on another background, and each is drawn
    // when its picture comes from the worker: the corner is awaited.
    const corner = (rgba) =>
      page.waitForFunction(
        (rgba) => {
          const canvas = document.querySelector('.cell[data-frame="0"]:not([aria-busy]) canvas');
          return canvas && [...canvas.getContext('2d').getImageData(0, 0, 1, 1).data].join() === rgba.join();
        },
        { timeout: 10_000 },
        rgba,
      );
    await corner([255, 0, 255, 255]);
    await page.click('input[value="checkerboard"]');
    await corner([0, 0, 0, 0]);
    await page.click('input[value="fuchsia"]');
    await corner([255, 0, 255, 255]);
  });

  test('plays the frames one after another, and stops', { timeout: TEST_TIMEOUT }, async () => {
    await page.click('.cell[data-frame="0"]');
    // Slow enough that the player cannot come round to frame 0 again
    // between the step seen and the click that stops it, however slowly
    // the driver answers.
    await page.$eval('#speed', (speed) => {
      speed.value = '4';
    });
    const title = () => page.$eval('#current-title', (title) => title.textContent);
    await page.click('#play');
    await page.waitForFunction(() => !document.getElementById('current-title').textContent.startsWith('Frame 0 '));
    await page.click('#play');
    const stopped = await title();
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.equal(await title(), stopped);
    assert.match(stopped, /^Frame [1-5] of 6: walker_[1-5]\.bmp$/);
  });

  test('loads nothing but its own files, within its Content-Security-Policy', { timeout: TEST_TIMEOUT }, async () => {
    assert.deepEqual(elsewhere, []);
    assert.deepEqual(await page.evaluate(() => window.violations), []);
    assert.match(
      await page.$eval('meta[http-equiv="Content-Security-Policy"]', (meta) => meta.content),
      /default-src 'none'/,
    );
  });
});

test('swaps palettes chosen the wrong way round', { timeout: TEST_TIMEOUT }, async () => {
  const expected = runCli(sampleFolder('cli-swap'), SAMPLE);
  const { page, downloads } = await pageWithDownloads('swap');
  const examples = join(SOURCE_DIR, 'examples');
  await (await page.$('#sprite-file')).uploadFile(join(examples, 'walker.spr'));
  await (await page.$('#low-file')).uploadFile(join(examples, 'high.pal'));
  await (await page.$('#high-file')).uploadFile(join(examples, 'low.pal'));
  assert.equal(await waitForOutcome(page), 'opened');
  const swapped = await downloadPicture(page, downloads, 0);
  assert.notEqual(sha256(swapped.bytes), expected.pictures['walker_0.bmp']);
  rmSync(join(downloads, swapped.name));
  await page.evaluate(() => delete document.body.dataset.state);
  await page.click('#swap');
  assert.equal(await waitForOutcome(page), 'opened');
  const picture = await downloadPicture(page, downloads, 0);
  assert.equal(sha256(picture.bytes), expected.pictures['walker_0.bmp']);
  await page.close();
});

test('takes the files dropped on it', { timeout: TEST_TIMEOUT }, async () => {
  const { page } = await openPage(session.browser.browser, session.server.url);
  const files = SAMPLE.map((name) => ({ name, bytes: [...readFileSync(join(SOURCE_DIR, 'examples', name))] }));
  await page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const { name, bytes } of files) transfer.items.add(new File([new Uint8Array(bytes)], name));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files.reverse());
  assert.equal(await waitForOutcome(page), 'opened');
  assert.deepEqual(
    await page.$$eval('.chosen', (spans) => spans.map((span) => span.textContent)),
    ['walker.spr', 'low.pal', 'high.pal'],
  );
  await page.close();
});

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

const MEMORY_BOUND = 300 * 2 ** 20;

// A sprite file of `frames` frames of 32 x 32, whose 4 x 4 blocks, all the
// same, wander over the canvas.
function wanderingSprite(frames) {
  const sprite = Buffer.alloc(4 + 8 * frames + 16);
  sprite.writeUInt16LE(frames, 0);
  sprite[2] = 32;
  sprite[3] = 32;
  for (let frame = 0; frame < frames; frame++) {
    const at = 4 + 8 * frame;
    sprite[at] = frame % 29;
    sprite[at + 1] = (frame >> 5) % 29;
    sprite[at + 2] = 4;
    sprite[at + 3] = 4;
    sprite.writeUInt32LE(4 + 8 * frames, at + 4);
  }
  for (let k = 0; k < 16; k++) sprite[4 + 8 * frames + k] = 1 + 15 * k;
  return sprite;
}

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
      notices: [/^The header of four\.spr says 65535 frames of 255 × 255, 17\.\d GB of pictures, but the file of 4 bytes holds the records of none of them: frames 0 to 65534 are all background\.$/],
    },
    {
      what: 'a JPEG as the sprite file',
      sprite: { name: 'photo.jpg', bytes: jpeg },
      status: /^photo\.jpg: 55551 frames of 255 × 224/,
      notices: [/says 55551 frames of 255 × 224, .* holds the records of only 1240: frames 1240 to 55550 are all background/, /^1240 frames have their blocks running past the end of photo\.jpg/],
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
      notices: [/the file of 30 bytes holds the records of only 4: frames 4 to 5 are all background/, /^3 frames have their blocks running past the end of walker\.spr.*\(the first: frame 0\)/],
      compare: true,
    },
    {
      what: 'a short palette',
      low: { name: 'low.pal', bytes: low.bytes.subarray(0, 100) },
      status: /^walker\.spr: 6 frames/,
      notices: [/^The low palette low\.pal is 100 bytes, shorter than a palette's 384: colors 33 to 127 read as black\.$/],
      compare: true,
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

describe('files dropped together take their slots by the stated rule', () => {
  const bytes = { spr: example('walker.spr'), pal: example('low.pal') };
  const cases = [
    { names: ['yellow.spr', 'low.pal', 'high.pal'], slots: ['yellow.spr', 'low.pal', 'high.pal'] },
    { names: ['b_high.pal', 'highway.spr', 'a_low.pal'], slots: ['highway.spr', 'a_low.pal', 'b_high.pal'] },
    { names: ['colors2.pal', 'walker.spr', 'colors1.pal'], slots: ['walker.spr', 'colors1.pal', 'colors2.pal'] },
    // By size where the extensions tell nothing.
    { names: ['sprite', 'palette-b', 'palette-a'], slots: ['sprite', 'palette-a', 'palette-b'], sizes: { sprite: 'spr' } },
  ];
  for (const { names, slots, sizes = {} } of cases) {
    test(names.join(', '), { timeout: TEST_TIMEOUT }, async () => {
      const { page } = await openPage(session.browser.browser, session.server.url);
      await dropFiles(page, names.map((name) => ({ name, bytes: bytes[sizes[name] ?? (name.endsWith('.spr') ? 'spr' : 'pal')] })));
      assert.equal(await waitForOutcome(page), 'opened');
      assert.deepEqual(await page.$$eval('.chosen', (spans) => spans.map((span) => span.textContent)), slots);
      assert.equal(await page.$$eval('#placed li', (items) => items.length), 3);
      await page.close();
    });
  }

  // A palette whose name tells neither, dropped alone: into the slot that
  // no palette holds, never over one that does.
  for (const { first, slots, placed } of [
    { first: ['low.pal'], slots: ['', 'low.pal', 'colors.pal'], placed: 'colors.pal: the high palette, by its extension, .pal, and the order of the names.' },
    { first: ['high.pal'], slots: ['', 'colors.pal', 'high.pal'], placed: 'colors.pal: the low palette, by its extension, .pal, and the order of the names.' },
    { first: SAMPLE, slots: SAMPLE, placed: 'colors.pal: not used, a palette whose name does not tell which: drop it on its slot.' },
  ]) {
    test(`colors.pal dropped alone after ${first.join(', ')}`, { timeout: TEST_TIMEOUT }, async () => {
      const { page } = await openPage(session.browser.browser, session.server.url);
      await dropFiles(page, first.map((name) => ({ name, bytes: example(name) })));
      await dropFiles(page, [{ name: 'colors.pal', bytes: example('high.pal') }]);
      assert.deepEqual(await page.$$eval('.chosen', (spans) => spans.map((span) => span.textContent)), slots);
      assert.equal(await page.$eval('#placed', (list) => list.textContent), placed);
      await page.close();
    });
  }

  test('a sprite file dropped alone on an open sprite takes only its slot', { timeout: TEST_TIMEOUT }, async () => {
    const { page } = await openPage(session.browser.browser, session.server.url);
    await dropFiles(page, SAMPLE.map((name) => ({ name, bytes: example(name) })));
    assert.equal(await waitForOutcome(page), 'opened');
    await page.evaluate(() => delete document.body.dataset.state);
    await dropFiles(page, [{ name: 'yellow.spr', bytes: example('walker.spr') }]);
    assert.equal(await waitForOutcome(page), 'opened');
    assert.deepEqual(await page.$$eval('.chosen', (spans) => spans.map((span) => span.textContent)), ['yellow.spr', 'low.pal', 'high.pal']);
    assert.match(await page.$eval('#status', (status) => status.textContent), /^yellow\.spr: 6 frames/);
    await page.close();
  });

  test('a file moved to another slot changes places with its file', { timeout: TEST_TIMEOUT }, async () => {
    const { page } = await openPage(session.browser.browser, session.server.url);
    await dropFiles(page, SAMPLE.map((name) => ({ name, bytes: example(name) })));
    assert.equal(await waitForOutcome(page), 'opened');
    await page.select('#low-move', 'high');
    assert.deepEqual(await page.$$eval('.chosen', (spans) => spans.map((span) => span.textContent)), ['walker.spr', 'high.pal', 'low.pal']);
    await page.close();
  });
});

test('on a phone and for screen readers: the whole grid, whole previews, names, keys and no axe violation', { timeout: TEST_TIMEOUT }, async () => {
  const { page } = await openPage(session.browser.browser, session.server.url);
  await page.setViewport({ width: 375, height: 740, deviceScaleFactor: 1 });
  await dropFiles(page, SAMPLE.map((name) => ({ name, bytes: example(name) })));
  assert.equal(await waitForOutcome(page), 'opened');
  const sideways = () => page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  const grid = () => page.$eval('#grid', (grid) => [grid.scrollWidth - grid.clientWidth, grid.getBoundingClientRect().right]);
  for (const zoom of ['1', '2', '3', '4', '5', '6', '7', '8']) {
    await page.select('#zoom', zoom);
    assert.equal(await sideways(), 0, `the page scrolls sideways at zoom ${zoom}`);
    const [overflow, right] = await grid();
    assert.ok(overflow <= 0 && right <= 375, `the grid at zoom ${zoom}: ${overflow} px over, its right edge at ${right}`);
    const preview = await page.$eval('#current-picture', (canvas) => {
      const box = canvas.getBoundingClientRect();
      return [box.left, box.right, box.width / box.height];
    });
    assert.ok(preview[0] >= 0 && preview[1] <= 375 && Math.abs(preview[2] - 1) < 0.02, `the preview at zoom ${zoom}: ${preview}`);
  }
  assert.equal(await page.$$eval('main', (mains) => mains.length), 1);
  await page.select('#zoom', '1');
  assert.equal(
    await page.$eval('.cell[data-frame="3"] .unseen', (name) => name.textContent),
    `frame 3 of 6, block ${example('walker.spr')[4 + 8 * 3 + 2]} x ${example('walker.spr')[4 + 8 * 3 + 3]} at ${example('walker.spr')[4 + 8 * 3]}, ${example('walker.spr')[4 + 8 * 3 + 1]}`,
  );
  await page.focus('.cell[data-frame="0"]');
  const announced = () => page.$eval('#announce', (status) => status.textContent);
  await page.keyboard.press('End');
  assert.equal(await announced(), 'Frame 5 of 6');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.frame), '5');
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowRight');
  assert.equal(await announced(), 'Frame 1 of 6');
  await page.keyboard.press(' ');
  assert.equal(await page.$eval('#play', (button) => button.textContent), 'Pause');
  await page.keyboard.press(' ');
  assert.equal(await page.$eval('#play', (button) => button.textContent), 'Play');

  await page.evaluate(readFileSync(join(SOURCE_DIR, 'web', 'tests', 'node_modules', 'axe-core', 'axe.min.js'), 'utf8'));
  const violations = await page.evaluate(async () => (await window.axe.run()).violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`));
  assert.deepEqual(violations, []);
  await page.close();
});

test('Previous on the first frame shows the last', { timeout: TEST_TIMEOUT }, async () => {
  const { page } = await openPage(session.browser.browser, session.server.url);
  await dropFiles(page, SAMPLE.map((name) => ({ name, bytes: example(name) })));
  assert.equal(await waitForOutcome(page), 'opened');
  await page.click('#previous');
  assert.match(await page.$eval('#current-title', (title) => title.textContent), /^Frame 5 of 6: walker_5\.bmp$/);
  await page.close();
});

// The palettes are copied in, the sprite file is read where it is: each
// edited, as an editor saves it, to another size.
for (const { name, slot, words, edit } of [
  { name: 'low.pal', slot: '#low-file', words: /low palette low\.pal.*choose it again\.$/, edit: () => Buffer.concat([example('high.pal'), Buffer.from([1])]) },
  { name: 'walker.spr', slot: '#sprite-file', words: /sprite file walker\.spr.*choose it again\.$/, edit: () => wanderingSprite(3) },
]) {
  test(`an edited ${name} opens again, chosen again or, in Firefox, on Open`, { timeout: TEST_TIMEOUT }, async () => {
    const tag = `edited-${name.replace('.', '-')}`;
    const folder = sampleFolder(tag);
    const { page, downloads } = await pageWithDownloads(tag);
    await (await page.$('#any-files')).uploadFile(...SAMPLE.map((file) => join(folder, file)));
    assert.equal(await waitForOutcome(page), 'opened');
    writeFileSync(join(folder, name), edit());
    const expected = runCli(sampleFolder(`${tag}-cli`), SAMPLE);
    copyFileSync(join(folder, name), join(session.work, `${tag}-cli`, name));
    for (const picture of Object.keys(expected.pictures)) rmSync(join(session.work, `${tag}-cli`, picture));
    const edited = runCli(join(session.work, `${tag}-cli`), SAMPLE);
    await page.evaluate(() => delete document.body.dataset.state);
    await page.click('#open');
    if ((await waitForOutcome(page)) === 'failed') {
      // Chromium reads no file changed since it was chosen.
      assert.match(await page.$eval('#failure-words', (p) => p.textContent), words);
      await page.evaluate(() => delete document.body.dataset.state);
      await (await page.$(slot)).uploadFile(join(folder, name));
      assert.equal(await waitForOutcome(page), 'opened');
    } else assert.equal(process.env.BROWSER, 'firefox');
    const picture = await downloadPicture(page, downloads, 0);
    assert.equal(sha256(picture.bytes), edited.pictures['walker_0.bmp']);
    await page.close();
  });
}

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
  await page.click('#download-all');
  await page.waitForSelector('#progress:not([hidden])', { timeout: 30_000 });
  await page.click('#cancel');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'many.zip was cancelled.');
  assert.equal(await page.$eval('#progress', (progress) => progress.hidden), true);
  assert.ok(await unpackWorkerStops(page), 'the zip is still being made');
  await page.click('#download-all');
  const zip = await downloaded(downloads, 'many.zip');
  assert.deepEqual(zipEntries(zip), expected.pictures);
  const memory = await memoryOf(page);
  assert.ok(memory === null || memory < MEMORY_BOUND, `${memory} bytes`);
  assert.ok(await toolOffTheMainThread(page), 'the tool runs on the main thread');
  await page.close();
});
