// The sample in the page, in headless Chromium (or Firefox,
// BROWSER=firefox), against the command-line tool: its frames shown,
// drawn, played and offered, one by one and as a zip, and what the page
// loads; the page on a phone and for screen readers; Previous.
//
// The environment as page_session.mjs takes it.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { openPage } from './browser.mjs';
import {
  SAMPLE,
  SOURCE_DIR,
  TEST_TIMEOUT,
  downloadPicture,
  downloaded,
  dropFiles,
  example,
  pageWithDownloads,
  press,
  runCli,
  sampleFolder,
  session,
  sha256,
  useSession,
  waitForOutcome,
  zipEntries,
} from './page_session.mjs';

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
        return [`${frame + 1}`, `${sprite[at]},${sprite[at + 1]} ${sprite[at + 2]}×${sprite[at + 3]}`];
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
    await press(page, '#download-all');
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
    // The grid at twice their size: half the preview's zoom.
    await page.select('#zoom', '4');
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
    await page.waitForFunction(() => !document.getElementById('current-title').textContent.startsWith('Frame 1 '));
    await page.click('#play');
    const stopped = await title();
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.equal(await title(), stopped);
    assert.match(stopped, /^Frame [2-6] of 6: walker_[1-5]\.bmp$/);
  });

  test('plays a speed of 0 at the slowest that the field takes, 1 frame a second, and says so', { timeout: TEST_TIMEOUT }, async () => {
    await page.$eval('#speed', (speed) => {
      speed.value = '';
    });
    await page.type('#speed', '0');
    await page.keyboard.press('Tab');
    assert.equal(await page.$eval('#speed', (speed) => speed.value), '1');
    await press(page, '#download-gif');
    await downloaded(downloads, 'walker.gif');
    assert.match(await page.$eval('#status', (status) => status.textContent), /^walker\.gif: 6 frames at 1 a second, /);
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
    `frame 4 of 6, block ${example('walker.spr')[4 + 8 * 3 + 2]} x ${example('walker.spr')[4 + 8 * 3 + 3]} at ${example('walker.spr')[4 + 8 * 3]}, ${example('walker.spr')[4 + 8 * 3 + 1]}`,
  );
  await page.focus('.cell[data-frame="0"]');
  const announced = () => page.$eval('#announce', (status) => status.textContent);
  await page.keyboard.press('End');
  assert.equal(await announced(), 'Frame 6 of 6');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.frame), '5');
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowRight');
  assert.equal(await announced(), 'Frame 2 of 6');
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
  assert.match(await page.$eval('#current-title', (title) => title.textContent), /^Frame 6 of 6: walker_5\.bmp$/);
  await page.close();
});
