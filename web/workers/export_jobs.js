// The exports that other tools read, made in the worker from the pictures
// that the run writes, one at a time, as the zip is: so every pixel is the
// tool's, its background made transparent. A PNG of one frame; an animated
// GIF and an animated PNG of all the frames, at the speed set, played over
// and over; and the sprite sheet with its JSON. Those of every frame are
// written as their pictures come, with progress, and stop when cancelled.
// Each job takes `frames`, what the worker gives of the files opened
// (unpack_worker.js): {picture(frame), eachFrame(id, count, take),
// background()}.
//
// The encoders are the page's own: what it needs of each format is small
// and fixed (RGBA rows for PNG, an exact table a frame for GIF, with no
// quantizing of colors), while a library would bring a deflate of its own
// in JavaScript where the browser's is native and the zip uses it already.

import { GifWriter } from '../formats/gif.js';
import { picturePixels } from '../formats/picture_pixels.js';
import { ApngWriter, pngFile, PngBandWriter } from '../formats/png.js';
import { sheetFrames, sheetLayout } from '../formats/sheet.js';

// The frames' size as the page gives it, refused where a picture of it
// has no pixels: the tool writes an empty file for a canvas of no width or
// no height, which no picture format holds.
function checkSize(count, width, height) {
  if (!(count >= 1 && width >= 1 && height >= 1))
    throw new Error(`${count} frame${count === 1 ? ' of' : 's of'} ${width} × ${height} pixels ${count === 1 ? 'has' : 'have'} no pixels to export`);
}

// Hands the name and RGBA of the picture of each frame, 0 to count - 1, to
// `take`, in turn, as eachFrame does. False if cancelled.
function eachPicture(frames, id, count, width, height, take) {
  const clear = frames.background();
  return frames.eachFrame(id, count, (name, bytes, frame) =>
    take(name.replace(/\.bmp$/, '.png'), picturePixels(bytes, width, height, clear), frame),
  );
}

// The time a frame is shown, from the speed in frames a second: in GIF in
// hundredths of a second, the nearest (at 60 frames a second, 2, so 50 a
// second; every speed from 1 to 60 gets 2 or more, below which browsers
// show a frame for a tenth of a second); in APNG exactly, as 100 / (100 x
// speed) seconds.
const gifHundredths = (speed) => Math.round(100 / speed);
const apngHundredFrames = (speed) => Math.round(100 * speed);

async function pngOfFrame(frames, { frame, width, height }) {
  checkSize(1, width, height);
  const { name, bytes } = frames.picture(frame);
  return { name: name.replace(/\.bmp$/, '.png'), blob: await pngFile(picturePixels(bytes, width, height, frames.background()), width, height) };
}

async function gifOfFrames(frames, { id, count, width, height, speed }) {
  checkSize(count, width, height);
  const writer = new GifWriter(width, height, gifHundredths(speed));
  if (!(await eachPicture(frames, id, count, width, height, (name, rgba) => writer.add(rgba)))) return { cancelled: true };
  return { blob: writer.finish() };
}

async function apngOfFrames(frames, { id, count, width, height, speed }) {
  checkSize(count, width, height);
  const writer = new ApngWriter(width, height, count, apngHundredFrames(speed));
  if (!(await eachPicture(frames, id, count, width, height, (name, rgba) => writer.add(rgba)))) return { cancelled: true };
  return { blob: writer.finish() };
}

// The sheet, a band of one row of cells at a time; {blob, json, layout},
// the JSON naming the sheet `image`.
async function sheetOfFrames(frames, { id, count, width, height, image }) {
  checkSize(count, width, height);
  const layout = sheetLayout(count, width, height);
  const writer = new PngBandWriter(layout.width, layout.height);
  const band = new Uint8Array(4 * layout.width * height);
  const cells = new Uint32Array(band.buffer);
  const names = [];
  const made = await eachPicture(frames, id, count, width, height, async (name, rgba, frame) => {
    names.push(name);
    const column = frame % layout.columns;
    // Cells that no frame fills are transparent fuchsia, as the background.
    if (column === 0) cells.fill(new Uint32Array(Uint8Array.of(255, 0, 255, 0).buffer)[0]);
    for (let y = 0; y < height; y++) band.set(rgba.subarray(4 * width * y, 4 * width * (y + 1)), 4 * (layout.width * y + width * column));
    if (column === layout.columns - 1 || frame === count - 1) await writer.add(band);
  });
  if (!made) return { cancelled: true };
  const json = new Blob([sheetFrames(layout, names, width, height, image)], { type: 'application/json' });
  return { blob: await writer.finish(), json, layout };
}

export const EXPORTS = { png: pngOfFrame, gif: gifOfFrames, apng: apngOfFrames, sheet: sheetOfFrames };
