// The pixels of a picture that the tool wrote, a BMP file of 32 bits per
// pixel with its rows from the bottom up, each pixel as blue, green, red, 0,
// as RGBA, top row first: for the page to draw and for the exports.

// The RGBA of `bmp`, checked to be the tool's picture of `width` x
// `height`. Pixels of the color `clear` (0x00BBGGRR, as the tool gives its
// background, which no palette color can be) get alpha 0 and keep their
// color, every other pixel is opaque; none is clear where `clear` is null.
export function picturePixels(bmp, width, height, clear) {
  const view = new DataView(bmp.buffer, bmp.byteOffset, bmp.byteLength);
  const pixelsAt = bmp.length >= 54 ? view.getUint32(10, true) : 0;
  if (
    bmp.length < 54 ||
    view.getUint16(0) !== 0x424d || // "BM"
    view.getInt32(18, true) !== width ||
    view.getInt32(22, true) !== height ||
    view.getUint16(28, true) !== 32 ||
    pixelsAt + 4 * width * height > bmp.length
  )
    throw new Error(`the tool's picture is not the one of ${width} × ${height} pixels it writes`);
  const rgba = new Uint8ClampedArray(4 * width * height);
  for (let y = 0; y < height; y++) {
    let from = pixelsAt + 4 * width * (height - 1 - y);
    let to = 4 * width * y;
    for (let x = 0; x < width; x++, from += 4, to += 4) {
      const red = bmp[from + 2];
      const green = bmp[from + 1];
      const blue = bmp[from];
      rgba[to] = red;
      rgba[to + 1] = green;
      rgba[to + 2] = blue;
      rgba[to + 3] = (red | (green << 8) | (blue << 16)) === clear ? 0 : 255;
    }
  }
  return rgba;
}
