// Draws a picture that the tool wrote, a BMP file of 32 bits per pixel with
// its rows from the bottom up, each pixel as blue, green, red, 0.

// The pixels of `bmp`, of `width` x `height`, as an image to draw, top row
// first. Pixels of the color `clear` (0x00BBGGRR, as the tool gives its
// background, which no palette color can be) are left transparent; none
// where it is null. Null for a canvas of no width or no height, of which
// the tool writes an empty picture file.
export function pictureImage(bmp, width, height, clear) {
  if (width === 0 || height === 0 || bmp.length === 0) return null;
  const view = new DataView(bmp.buffer, bmp.byteOffset, bmp.byteLength);
  const pixelsAt = view.getUint32(10, true);
  const image = new ImageData(width, height);
  const rgba = image.data;
  for (let y = 0; y < height; y++) {
    let from = pixelsAt + 4 * width * (height - 1 - y);
    let to = 4 * width * y;
    for (let x = 0; x < width; x++, from += 4, to += 4) {
      const blue = bmp[from];
      const green = bmp[from + 1];
      const red = bmp[from + 2];
      rgba[to] = red;
      rgba[to + 1] = green;
      rgba[to + 2] = blue;
      rgba[to + 3] = (red | (green << 8) | (blue << 16)) === clear ? 0 : 255;
    }
  }
  return image;
}

// Draws `bmp` on `canvas` at its own size, as pictureImage gives it.
export function drawPicture(canvas, bmp, width, height, clear) {
  canvas.width = width;
  canvas.height = height;
  const image = pictureImage(bmp, width, height, clear);
  if (image) canvas.getContext('2d').putImageData(image, 0, 0);
}
