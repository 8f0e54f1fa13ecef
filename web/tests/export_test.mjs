// The page's exports that other tools read, each decoded by Pillow, an
// independent decoder, and held frame for frame, pixel for pixel, to the
// command-line tool's pictures of the same files, their fuchsia
// background transparent: the GIF and the APNG with their frames' times
// and loop, the sprite sheet with its JSON's rectangles, a frame as PNG;
// then the sheet's bound, its memory, and the exports refused.
//
// PILLOW_PYTHON: a Python with Pillow; the others as page_session.mjs
// takes them.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { memoryOf } from './browser.mjs';
import { SAMPLE, cliPictures, downloaded, example, pageWithDownloads, session, useSession, waitForOutcome } from './page_session.mjs';

const { PILLOW_PYTHON = 'python3' } = process.env;
const MEMORY_BOUND = 300 * 2 ** 20;

useSession();

// A sprite file of width x height: frames [{left, top, columns, rows,
// indices}], each block's indices after the directory.
function spriteFile(width, height, frames) {
  const blocks = Buffer.concat(frames.map(({ indices }) => Buffer.from(indices ?? [])));
  const sprite = Buffer.alloc(4 + 8 * frames.length);
  sprite.writeUInt16LE(frames.length, 0);
  sprite[2] = width;
  sprite[3] = height;
  let offset = sprite.length;
  for (const [frame, { left = 0, top = 0, columns = 0, rows = 0, indices = [] }] of frames.entries()) {
    const at = 4 + 8 * frame;
    sprite.set([left, top, columns, rows], at);
    sprite.writeUInt32LE(offset, at + 4);
    offset += indices.length;
  }
  return Buffer.concat([sprite, blocks]);
}

// Palettes of 256 colors, all different: index i is red i % 64, green
// i / 64, blue 40, in the palettes' 6 bits.
const palette = (from) => Buffer.from(Array.from({ length: 128 }, (_, k) => [(from + k) % 64, (from + k) >> 6, 40]).flat());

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
  // block and around it), a frame of a small block on the background and a
  // frame of background alone. Each sheet a grid as near a square as the
  // frames' size allows. The speeds show the GIF's time rounded down
  // (100 / 7 hundredths, 14) and up (100 / 60, 2).
  const cases = [
    { what: 'the sample', files: SAMPLE.map((name) => ({ name, bytes: example(name) })), speed: 7, frame: 5, sheet: [192, 128] },
    {
      what: 'a frame of 256 colors, a block on the background and a frame of background',
      files: files(
        spriteFile(20, 18, [
          { left: 2, top: 1, columns: 16, rows: 16, indices: Array.from({ length: 256 }, (_, k) => k) },
          { left: 5, top: 7, columns: 3, rows: 2, indices: [1, 2, 3, 0, 254, 255] },
          {},
        ]),
        'colors.spr',
      ),
      speed: 60,
      frame: 0,
      sheet: [40, 36],
    },
  ];
  for (const [index, { what, files, speed, frame, sheet }] of cases.entries()) {
    test(what, async () => {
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
        await page.click(button);
        for (const name of made) await downloaded(downloads, name);
      }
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
