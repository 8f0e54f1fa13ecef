// The sprite sheet: every frame in one picture, in a grid of cells of the
// canvas's size, row by row from the top left, and the rectangle of each
// frame in the "frames" layout of JSON that sprite-sheet readers take.

// The longest side of a sheet: the largest texture that game engines and
// graphics cards commonly take. It also bounds what the page holds while
// it writes one: a band of one row of cells, at most 16,384 x 255 pixels
// (16 MB), and no more of the sheet than that: the largest, 4,096 frames of
// 255 x 255 in 16,320 x 16,320, peaked at 157 MB of Chromium's heaps and
// WebAssembly memory in its test.
const SHEET_SIDE = 16384;

// The grid for `count` frames of width x height: as near a square as the
// cells allow, else as wide as a sheet may be. Refused, with what would be
// needed, where no grid fits.
export function sheetLayout(count, width, height) {
  if (count === 0 || width === 0 || height === 0)
    throw new Error(`a sprite sheet of ${count} frames of ${width} × ${height} pixels has no pixels`);
  const widest = Math.min(count, Math.floor(SHEET_SIDE / width));
  const tallest = Math.floor(SHEET_SIDE / height);
  let columns = Math.min(widest, Math.ceil(Math.sqrt((count * height) / width)));
  if (Math.ceil(count / columns) > tallest) columns = widest;
  const rows = Math.ceil(count / columns);
  if (rows > tallest)
    throw new Error(
      `${count} frames of ${width} × ${height} pixels need a sprite sheet of ${columns * width} × ${rows * height} pixels or more, ` +
        `and a sheet is at most ${SHEET_SIDE} pixels on a side, as game engines and graphics cards take it: export the animation or the zip instead`,
    );
  return { columns, rows, width: columns * width, height: rows * height };
}

// The JSON of the sheet `image` with the frames named `names`, each a cell
// of width x height of `layout`: under "frames", each frame's rectangle by
// its name, and under "meta", the image and its size.
export function sheetFrames(layout, names, width, height, image) {
  const frames = {};
  for (const [frame, name] of names.entries()) {
    const x = (frame % layout.columns) * width;
    const y = Math.floor(frame / layout.columns) * height;
    frames[name] = {
      frame: { x, y, w: width, h: height },
      rotated: false,
      trimmed: false,
      spriteSourceSize: { x: 0, y: 0, w: width, h: height },
      sourceSize: { w: width, h: height },
    };
  }
  return JSON.stringify({ frames, meta: { image, size: { w: layout.width, h: layout.height }, scale: '1' } }, null, 1);
}
