// The page's exports that other tools read, each decoded by Pillow, an
// independent decoder, and held frame for frame, pixel for pixel, to the
// command-line tool's pictures of the same files, their fuchsia
// background transparent: the GIF and the APNG with their frames' times
// and loop, the sprite sheet with its JSON's rectangles, a frame as PNG;
// then the sheet's bound, its memory, and the exports refused.
//
// PILLOW_PYTHON: a Python with Pillow; SCREENSHOT_DIR: where the picture
// of the exports goes; the others as page_session.mjs takes them.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import zlib from 'node:zlib';
import { describe, test } from 'node:test';
import { memoryOf } from './browser.mjs';
import {
  LONG_TEST_TIMEOUT,
  MEMORY_BOUND,
  SAMPLE,
  TEST_TIMEOUT,
  cliPictures,
  downloaded,
  example,
  pageWithDownloads,
  press,
  session,
  spriteFile,
  unpackWorkerStops,
  useSession,
  waitForOutcome,
} from './page_session.mjs';

const { PILLOW_PYTHON = 'python3', SCREENSHOT_DIR } = process.env;

useSession();

// Palettes of 256 colors, all different: index i is red i % 64, green
// i / 64, blue 40, in the palettes' 6 bits.
const palette = (from) => Buffer.from(Array.from({ length: 128 }, (_, k) => [(from + k) % 64, (from + k) >> 6, 40]).flat());

// `count` indices of a fixed pseudo-random sequence.
function noise(count) {
  let state = 1;
  return Array.from({ length: count }, () => {
    state = (state * 1103515245 + 12345) % 2 ** 31;
    return state >> 23;
  });
}

const files = (sprite, name) => [
  { name, bytes: sprite },
  { name: 'low.pal', bytes: palette(0) },
  { name: 'high.pal', bytes: palette(128) },
];

// The page with `files` opened, and its downloads' folder.
async function opened(name, given) {
  const folder = join(session.work, `${name}-given`);
  mkdirSync(folder);
  for (const file of given) writeFileSync(join(folder, file.name), file.bytes);
  const { page, downloads } = await pageWithDownloads(name);
  await (await page.$('#any-files')).uploadFile(...given.map((file) => join(folder, file.name)));
  assert.equal(await waitForOutcome(page), 'opened');
  return { page, downloads };
}

const setSpeed = (page, speed) =>
  page.$eval(
    '#speed',
    (input, speed) => {
      input.value = speed;
    },
    String(speed),
  );

// The README's picture of the exports: the page as they leave it, with
// their menu open, and under it the sheet and the animations as the
// browser shows them, at twice their size on a checkerboard, where they
// are transparent.
async function exportsPicture(page, downloads, stem) {
  await page.click('#export-menu > summary');
  const shot = await page.screenshot({ encoding: 'base64', clip: { x: 0, y: 0, width: 1280, height: 640 } });
  const url = (name, type) => `data:${type};base64,${readFileSync(join(downloads, name)).toString('base64')}`;
  const figure = (name, type, caption) =>
    `<figure><img src="${url(name, type)}" onload="this.width *= 2"><figcaption>${caption}</figcaption></figure>`;
  const blank = await session.browser.browser.newPage();
  // As high as it needs, no higher: the screenshot takes the whole page.
  await blank.setViewport({ width: 1280, height: 200 });
  await blank.setContent(`<!DOCTYPE html><style>
      body { margin: 0; font: 16px sans-serif; background: #eeeef2; }
      #exports { display: flex; gap: 32px; padding: 8px 16px 16px; align-items: flex-end; }
      figure { margin: 0; }
      img { image-rendering: pixelated; display: block;
            background: repeating-conic-gradient(#ccc 0 25%, #fff 0 50%) 0 0 / 16px 16px; }
    </style>
    <img src="data:image/png;base64,${shot}" style="background: none">
    <div id="exports">
      ${figure(`${stem}_sheet.png`, 'image/png', `${stem}_sheet.png, with ${stem}_sheet.json`)}
      ${figure(`${stem}.gif`, 'image/gif', `${stem}.gif`)}
      ${figure(`${stem}_animated.png`, 'image/png', `${stem}_animated.png`)}
    </div>`);
  await blank.waitForFunction(() => [...document.images].every((image) => image.complete && image.width > 0));
  await blank.screenshot({ path: join(SCREENSHOT_DIR, `exports-${process.env.BROWSER ?? 'chromium'}.png`), fullPage: true });
  await blank.close();
}

const status = (page) => page.$eval('#status', (status) => status.textContent);

// Pillow's reading of the exports of the pictures in `cli` (STEM_N.bmp, N
// from 0 to COUNT - 1) in `downloads`: for the GIF and the APNG, the
// format, the loop and each frame's time and whether it is the tool's
// picture; for the sheet, its size, its JSON's "meta" and names, whether
// each rectangle holds the tool's picture and all else is transparent; for
// the PNG of frame FRAME, whether it is that picture.
const PILLOW = `
import json, sys
from PIL import Image

cli, downloads, stem, count, frame = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])

def tool(k):
    picture = Image.open(f"{cli}/{stem}_{k}.bmp").convert("RGBA")
    picture.putdata([(r, g, b, 0) if (r, g, b) == (255, 0, 255) else (r, g, b, a) for r, g, b, a in picture.getdata()])
    return picture.tobytes()

expected = [tool(k) for k in range(count)]

def animation(name):
    image = Image.open(f"{downloads}/{name}")
    frames = []
    for k in range(image.n_frames):
        image.seek(k)
        frames.append({"same": k < count and image.convert("RGBA").tobytes() == expected[k], "duration": round(image.info["duration"], 3)})
    return {"format": image.format, "loop": image.info.get("loop"), "frames": frames}

sheet = Image.open(f"{downloads}/{stem}_sheet.png").convert("RGBA")
layout = json.load(open(f"{downloads}/{stem}_sheet.json"))
cells = []
rest = sheet.copy()
for k in range(count):
    r = layout["frames"][f"{stem}_{k}.png"]["frame"]
    box = (r["x"], r["y"], r["x"] + r["w"], r["y"] + r["h"])
    cells.append(sheet.crop(box).tobytes() == expected[k])
    rest.paste((0, 0, 0, 0), box)

print(json.dumps({
    "gif": animation(f"{stem}.gif"),
    "apng": animation(f"{stem}_animated.png"),
    "sheet": {
        "size": list(sheet.size),
        "meta": layout["meta"],
        "names": sorted(layout["frames"]),
        "cells": cells,
        "rest transparent": rest.getextrema()[3] == (0, 0),
    },
    "png": Image.open(f"{downloads}/{stem}_{frame}.png").convert("RGBA").tobytes() == expected[frame],
}))
`;

describe('each export is the tool\'s pictures, its background transparent', () => {
  // The sample; and a fixture of a frame of 256 colors (the 255 palette
  // colors of indices 1 to 255 and the background, from index 0 inside the
  // block and around it), a frame of a small block on the background, a
  // frame of background alone, and one of noise, whose GIF image fills
  // LZW's table of 4,096 codes again and again. Each sheet is a grid as
  // near a square as the frames' size allows. The speeds show the GIF's
  // time rounded down (100 / 7 hundredths, 14) and up (100 / 60, 2).
  const cases = [
    { what: 'the sample', files: SAMPLE.map((name) => ({ name, bytes: example(name) })), speed: 7, frame: 5, sheet: [192, 128], picture: true },
    {
      what: 'a frame of 256 colors, a block on the background, a frame of background, noise',
      files: files(
        spriteFile(255, 255, [
          { left: 2, top: 1, columns: 16, rows: 16, indices: Array.from({ length: 256 }, (_, k) => k) },
          { left: 5, top: 7, columns: 3, rows: 2, indices: [1, 2, 3, 0, 254, 255] },
          {},
          { columns: 255, rows: 255, indices: noise(255 * 255) },
        ]),
        'colors.spr',
      ),
      speed: 60,
      frame: 0,
      sheet: [510, 510],
    },
  ];
  for (const [index, { what, files, speed, frame, sheet, picture }] of cases.entries()) {
    test(what, { timeout: TEST_TIMEOUT }, async () => {
      const stem = files[0].name.replace(/\.spr$/, '');
      const expected = cliPictures(`cli-${index}`, files);
      assert.equal(expected.code, 0);
      const count = Object.keys(expected.pictures).length;
      const { page, downloads } = await opened(`exports-${index}`, files);
      await setSpeed(page, speed);
      for (const [button, made] of [
        ['#download-gif', [`${stem}.gif`]],
        ['#download-apng', [`${stem}_animated.png`]],
        ['#download-sheet', [`${stem}_sheet.png`, `${stem}_sheet.json`]],
      ]) {
        await press(page, button);
        for (const name of made) await downloaded(downloads, name);
      }
      if (picture) await exportsPicture(page, downloads, stem);
      await page.click(`.cell[data-frame="${frame}"]`);
      assert.equal(await page.$eval('#download-png', (button) => button.textContent), `Download ${stem}_${frame}.png`);
      await page.click('#download-png');
      await downloaded(downloads, `${stem}_${frame}.png`);
      await page.close();

      const read = spawnSync(PILLOW_PYTHON, ['-c', PILLOW, join(session.work, `cli-${index}`), downloads, stem, String(count), String(frame)]);
      assert.equal(read.status, 0, read.stderr.toString());
      const found = JSON.parse(read.stdout);
      const frames = (duration) => Array.from({ length: count }, () => ({ same: true, duration }));
      assert.deepEqual(found.gif, { format: 'GIF', loop: 0, frames: frames(10 * Math.round(100 / speed)) });
      assert.deepEqual(found.apng, { format: 'PNG', loop: 0, frames: frames(Math.round(1e6 / speed) / 1000) });
      const [width, height] = sheet;
      assert.deepEqual(found.sheet, {
        size: [width, height],
        meta: { image: `${stem}_sheet.png`, size: { w: width, h: height }, scale: '1' },
        names: Array.from({ length: count }, (_, k) => `${stem}_${k}.png`).sort(),
        cells: Array(count).fill(true),
        'rest transparent': true,
      });
      assert.equal(found.png, true);
    });
  }
});

// The most frames of 255 x 255 that a sheet holds, 64 x 64 of them in
// 16,320 x 16,320 pixels (1 GB of RGBA), here all background: read back
// with Node's inflate, every pixel transparent fuchsia, each rectangle of
// the JSON a cell of the grid; the page's memory, sampled as it is made,
// within the bound. Cancelled once its progress shows, then made whole.
test('the largest sprite sheet, cancelled and made again band by band within the memory bound', { timeout: LONG_TEST_TIMEOUT }, async () => {
  const frames = 4096;
  const { page, downloads } = await opened('largest', files(spriteFile(255, 255, Array(frames).fill({})), 'large.spr'));
  await press(page, '#download-sheet');
  await page.waitForSelector('#progress:not([hidden])', { timeout: 30_000 });
  await page.click('#cancel');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'large_sheet.png was cancelled.');
  assert.equal(await page.$eval('#progress', (progress) => progress.hidden), true);
  assert.ok(await unpackWorkerStops(page), 'the sheet is still being made');

  await press(page, '#download-sheet');
  let peak = 0;
  let done = false;
  const sampled = (async () => {
    while (!done) {
      peak = Math.max(peak, (await memoryOf(page)) ?? 0);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  })();
  const sheet = await downloaded(downloads, 'large_sheet.png');
  const json = JSON.parse(await downloaded(downloads, 'large_sheet.json'));
  done = true;
  await sampled;
  assert.match(await status(page), /^large_sheet\.png and large_sheet\.json: 4096 frames in 64 × 64, 16320 × 16320 pixels\.$/);
  assert.ok(peak < MEMORY_BOUND, `${peak} bytes`);
  await page.close();

  assert.deepEqual(json.meta, { image: 'large_sheet.png', size: { w: 16320, h: 16320 }, scale: '1' });
  const cells = new Set();
  for (let frame = 0; frame < frames; frame++) {
    const { x, y, w, h } = json.frames[`large_${frame}.png`].frame;
    assert.ok(w === 255 && h === 255 && x % 255 === 0 && y % 255 === 0 && x < 16320 && y < 16320, `frame ${frame}`);
    cells.add(`${x},${y}`);
  }
  assert.equal(cells.size, frames);

  assert.deepEqual([sheet.readUInt32BE(16), sheet.readUInt32BE(20), sheet[24], sheet[25]], [16320, 16320, 8, 6]);
  const row = Buffer.alloc(1 + 4 * 16320);
  for (let at = 1; at < row.length; at += 4) row.set([255, 0, 255, 0], at);
  const inflate = zlib.createInflate();
  let rows = 0;
  let pending = Buffer.alloc(0);
  let same = true;
  inflate.on('data', (data) => {
    pending = Buffer.concat([pending, data]);
    for (; pending.length >= row.length; rows++, pending = pending.subarray(row.length)) same &&= pending.subarray(0, row.length).equals(row);
  });
  const inflated = new Promise((resolve, reject) => inflate.on('end', resolve).on('error', reject));
  for (let at = 8; at < sheet.length; ) {
    const length = sheet.readUInt32BE(at);
    if (sheet.toString('latin1', at + 4, at + 8) === 'IDAT') inflate.write(sheet.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  inflate.end();
  await inflated;
  assert.deepEqual({ rows, rest: pending.length, same }, { rows: 16320, rest: 0, same: true });
});

describe('exports refused, with what is wrong, and no file', () => {
  const cases = [
    {
      what: 'a sheet past 16,384 pixels on a side',
      sprite: spriteFile(255, 255, Array(4097).fill({})),
      buttons: ['#download-sheet'],
      words: (name) =>
        `${name} could not be made (4097 frames of 255 × 255 pixels need a sprite sheet of 16320 × 16575 pixels or more, and a sheet is at most 16384 pixels on a side, as game engines and graphics cards take it: export the animation or the zip instead).`,
    },
    {
      what: 'a canvas of no width',
      sprite: spriteFile(0, 5, [{}, {}]),
      buttons: ['#download-png', '#download-gif', '#download-apng', '#download-sheet'],
      words: (name) =>
        `${name} could not be made (${name.endsWith('_0.png') ? '1 frame of 0 × 5 pixels has' : '2 frames of 0 × 5 pixels have'} no pixels to export).`,
    },
  ];
  for (const [index, { what, sprite, buttons, words }] of cases.entries()) {
    test(what, { timeout: TEST_TIMEOUT }, async () => {
      const { page, downloads } = await opened(`refused-${index}`, files(sprite, 'refused.spr'));
      for (const button of buttons) {
        await page.$eval('#status', (status) => {
          status.textContent = '';
        });
        await press(page, button);
        await page.waitForFunction(() => / could not be made /.test(document.getElementById('status').textContent));
        const name = (await status(page)).split(' ')[0];
        assert.equal(await status(page), words(name));
      }
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.deepEqual(readdirSync(downloads), []);
      await page.close();
    });
  }
});
