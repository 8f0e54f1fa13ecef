// The palette view, the pixel inspector and the onion skin, held against the
// sprite file's and the palettes' bytes and the command-line tool's
// pictures of a small sprite file made here.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, after, describe, test } from 'node:test';
import { SOURCE_DIR, TEST_TIMEOUT, cliPictures, dropFiles, pageWithDownloads, spriteFile, useSession, waitForOutcome } from './page_session.mjs';

useSession();

// Palettes of levels that differ from index to index, but for index 0,
// which the tool paints as the background whatever it says; index 3, whose
// red level of 64 carries into green; index 130, whose blue level of 255
// runs past the picture's 24 bits; and indices 5 and 200, one color.
function palettes() {
  const levels = [];
  for (let index = 0; index < 256; index++) levels.push([(5 * index) % 64, (11 * index + 3) % 64, (17 * index + 7) % 64]);
  levels[0] = [1, 2, 3];
  levels[3] = [64, 0, 0];
  levels[130] = [2, 4, 255];
  levels[200] = levels[5];
  return [Buffer.from(levels.slice(0, 128).flat()), Buffer.from(levels.slice(128).flat())];
}

// A canvas of 20 x 18 and three frames: frame 0 a block of 16 x 16 at 2, 1
// holding the indices 0 to 255 in turn; frame 1 a block of 4 x 4 at 0, 0
// whose bytes lie past the end of the file (so all 0); frame 2 a block of
// 6 x 5 at 16, 14 that runs past the canvas's right and bottom edges.
const WIDTH = 20;
const HEIGHT = 18;
function sprite() {
  const blocks = [
    { left: 2, top: 1, columns: 16, rows: 16, indices: [...Array(256).keys()] },
    { left: 0, top: 0, columns: 4, rows: 4, at: 1000 },
    { left: 16, top: 14, columns: 6, rows: 5, indices: [...Array(30).keys()].map((k) => (k % 7 === 0 ? 0 : (37 * k + 9) % 256)) },
  ];
  return { bytes: spriteFile(WIDTH, HEIGHT, blocks), blocks };
}

// A pixel of one of the tool's pictures (32 bits, rows bottom up): [red,
// green, blue].
function bmpPixel(bmp, x, y) {
  const at = bmp.readUInt32LE(10) + 4 * (WIDTH * (HEIGHT - 1 - y) + x);
  return [bmp[at + 2], bmp[at + 1], bmp[at]];
}

const hex = ([red, green, blue]) => `#${[red, green, blue].map((level) => level.toString(16).padStart(2, '0')).join('')}`.toUpperCase();
const FUCHSIA = [255, 0, 255];
const same = (a, b) => a.every((level, c) => level === b[c]);

describe('the sample of every color', () => {
  const [low, high] = palettes();
  const { bytes: spriteBytes, blocks } = sprite();
  const files = [
    { name: 'colors.spr', bytes: spriteBytes },
    { name: 'low.pal', bytes: low },
    { name: 'high.pal', bytes: high },
  ];
  let pictures;
  let page;

  before(async () => {
    const cli = cliPictures('colors-cli', files);
    assert.equal(cli.code, 0);
    pictures = [0, 1, 2].map((frame) => cli.bytes[`colors_${frame}.bmp`]);
    ({ page } = await pageWithDownloads('colors'));
    await dropFiles(page, files);
    assert.equal(await waitForOutcome(page), 'opened');
    await page.waitForSelector('#high-colors li');
  }, { timeout: TEST_TIMEOUT });

  after(() => page?.close(), { timeout: TEST_TIMEOUT });

  // Gives the inspector a pixel by the keyboard alone.
  async function typePixel(x, y) {
    for (const [field, value] of [['#pixel-x', x], ['#pixel-y', y]]) {
      await page.focus(field);
      await page.keyboard.press('End');
      for (let k = 0; k < 3; k++) await page.keyboard.press('Backspace');
      await page.keyboard.type(`${value}`);
    }
  }

  test('the palette view shows the 256 colors with their indices as the tool paints them', { timeout: TEST_TIMEOUT }, async () => {
    const shown = await page.$$eval('.colors li', (items) =>
      items.map((item) => [item.querySelector('.unseen').textContent, getComputedStyle(item.querySelector('.swatch')).backgroundColor]),
    );
    assert.equal(shown.length, 256);
    // Frame 0's picture holds index k at 2 + k % 16, 1 + k / 16.
    const expected = [...Array(256).keys()].map((index) => {
      const color = bmpPixel(pictures[0], 2 + (index % 16), 1 + Math.floor(index / 16));
      return [`${index}: ${hex(color)} (red ${color[0]}, green ${color[1]}, blue ${color[2]})${index === 0 ? ', see-through: the background' : ''}`, `rgb(${color.join(', ')})`];
    });
    assert.deepEqual(shown, expected);
    assert.ok(same(bmpPixel(pictures[0], 2, 1), FUCHSIA), 'index 0 is painted as the background');
  });

  describe('the inspector says the index from the block, its color and where it falls', () => {
    // x, y on the canvas of `frame`; pointed at with the mouse, or given by
    // the keyboard in the x and y fields.
    const cases = [
      { what: 'a background pixel', frame: 0, x: 0, y: 0, by: 'mouse' },
      { what: 'index 5', frame: 0, x: 7, y: 1, by: 'mouse' },
      { what: 'index 200, painting the color of index 5', frame: 0, x: 10, y: 13, by: 'keys' },
      { what: 'index 0 in the block', frame: 0, x: 2, y: 1, by: 'keys' },
      { what: 'index 3, its red carried into green', frame: 0, x: 5, y: 1, by: 'mouse' },
      { what: 'the last pixel, in a block cut by the canvas', frame: 2, x: 19, y: 17, by: 'mouse' },
      { what: 'a block past the end of the file', frame: 1, x: 1, y: 1, by: 'keys' },
    ];
    for (const { what, frame, x, y, by } of cases) {
      test(what, { timeout: TEST_TIMEOUT }, async () => {
        await page.click(`.cell[data-frame="${frame}"]`);
        if (by === 'mouse') {
          const box = await page.$eval('#current-picture', (canvas) => {
            const { left, top, width, height } = canvas.getBoundingClientRect();
            return { left, top, width, height };
          });
          await page.mouse.move(box.left + ((x + 0.5) * box.width) / WIDTH, box.top + ((y + 0.5) * box.height) / HEIGHT);
        } else await typePixel(x, y);
        const block = blocks[frame];
        const column = x - block.left;
        const row = y - block.top;
        const inside = column >= 0 && row >= 0 && column < block.columns && row < block.rows;
        // The index as the sprite file holds it, 0 past its end.
        const start = block.at ?? spriteBytes.readUInt32LE(4 + 8 * frame + 4);
        const index = inside ? (spriteBytes[start + row * block.columns + column] ?? 0) : null;
        const color = bmpPixel(pictures[frame], x, y);
        const words = `${hex(color)} (red ${color[0]}, green ${color[1]}, blue ${color[2]})`;
        const where = `the block (${block.columns} × ${block.rows} at ${block.left}, ${block.top})`;
        const expected = inside
          ? `Pixel ${x}, ${y}: index ${index}${index === 0 ? ', see-through: the background' : ''}, ${words}, column ${column}, row ${row} of ${where}.`
          : `Pixel ${x}, ${y}: background, ${words}, outside ${where}.`;
        await page.waitForFunction((expected) => document.getElementById('pixel-info').textContent === expected, { timeout: 10_000 }, expected).catch(async () => {
          assert.equal(await page.$eval('#pixel-info', (info) => info.textContent), expected);
        });
        const marked = await page.$$eval('.colors li.marked', (items) => items.map((item) => item.querySelector('.unseen').textContent.split(':')[0]));
        assert.deepEqual(marked, index === null ? [] : [`${index}`]);
      });
    }

    test('indices 5 and 200 paint one color', { timeout: TEST_TIMEOUT }, () => {
      assert.deepEqual(bmpPixel(pictures[0], 7, 1), bmpPixel(pictures[0], 10, 13));
    });
  });

  test('has no axe violation with a pixel inspected, its color marked and the onion skin on', { timeout: TEST_TIMEOUT }, async () => {
    await page.click('.cell[data-frame="0"]');
    await typePixel(9, 9);
    await page.waitForSelector('.colors li.marked');
    // The pixel chosen is read out; the same pixel of each frame stepped or
    // played to is not.
    const live = () => page.$eval('#pixel-info', (info) => info.getAttribute('aria-live'));
    assert.equal(await live(), 'polite');
    await page.click('#next');
    assert.equal(await live(), 'off');
    if (!(await page.$eval('#onion', (box) => box.checked))) await page.click('#onion');
    await page.evaluate(readFileSync(join(SOURCE_DIR, 'web', 'tests', 'node_modules', 'axe-core', 'axe.min.js'), 'utf8'));
    const violations = await page.evaluate(async () => (await window.axe.run()).violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`));
    assert.deepEqual(violations, []);
  });

  describe('the onion skin shows the frame before faint under the frame shown', () => {
    // The stated rule: the frame's own pixels as they are; where it shows
    // the background, the frame before at a third of its strength (mixed
    // one to two with fuchsia, or a third opaque on the checkerboard); the
    // background where both show it. As [red, green, blue, alpha] a pixel.
    function onion(over, under, seeThrough) {
      const pixels = [];
      for (let y = 0; y < HEIGHT; y++)
        for (let x = 0; x < WIDTH; x++) {
          const mine = bmpPixel(over, x, y);
          const theirs = under && bmpPixel(under, x, y);
          if (!same(mine, FUCHSIA)) pixels.push([...mine, 255]);
          else if (!theirs || same(theirs, FUCHSIA)) pixels.push([...FUCHSIA, seeThrough ? 0 : 255]);
          else if (seeThrough) pixels.push([...theirs, 85]);
          else pixels.push([...theirs.map((level, c) => Math.round((level + 2 * FUCHSIA[c]) / 3)), 255]);
        }
      return pixels;
    }

    // Waits for the preview's pixels to be those expected; else says the
    // first that differs. A transparent pixel's color is none, and a faint
    // one's may be off by the rounding of the alpha that the browser stores.
    async function previewShows(expected) {
      const matches = (expected) => {
        const canvas = document.getElementById('current-picture');
        const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        window.previewDiffers = rgba.length === 4 * expected.length ? '' : `${rgba.length / 4} pixels`;
        for (const [k, [red, green, blue, alpha]] of expected.entries()) {
          if (window.previewDiffers) break;
          const at = 4 * k;
          const off = alpha === 85 ? 2 : 0;
          if (rgba[at + 3] !== alpha || (alpha !== 0 && [red, green, blue].some((level, c) => Math.abs(rgba[at + c] - level) > off)))
            window.previewDiffers = `pixel ${k}: ${[...rgba.slice(at, at + 4)]}, not ${[red, green, blue, alpha]}`;
        }
        return window.previewDiffers === '';
      };
      await page.waitForFunction(matches, { timeout: 10_000 }, expected).catch(() => {});
      assert.equal(await page.evaluate(() => window.previewDiffers), '');
    }

    const cases = [
      // Frame 1 is all background: frame 0 shows faint wherever it does not.
      { frame: 1, under: 0, background: 'fuchsia' },
      { frame: 1, under: 0, background: 'checkerboard' },
      // The frames loop: under the first is the last, whose block shows
      // beside the first's.
      { frame: 0, under: 2, background: 'fuchsia' },
      { frame: 2, under: null, background: 'fuchsia' },
    ];
    for (const { frame, under, background } of cases) {
      test(`frame ${frame} ${under === null ? 'alone, the onion skin off' : `over frame ${under}`} on ${background}`, { timeout: TEST_TIMEOUT }, async () => {
        await page.click(`input[value="${background}"]`);
        const on = await page.$eval('#onion', (box) => box.checked);
        if (on !== (under !== null)) await page.click('#onion');
        await page.click(`.cell[data-frame="${frame}"]`);
        await previewShows(onion(pictures[frame], under === null ? null : pictures[under], background === 'checkerboard'));
      });
    }
  });
});
