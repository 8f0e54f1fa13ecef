// Draws a picture that the tool wrote, through picturePixels.

import { picturePixels } from '../formats/picture_pixels.js';

// The pixels of `bmp`, of `width` x `height`, as an image to draw, as
// picturePixels gives them. Null for a canvas of no width or no height, of
// which the tool writes an empty picture file.
export function pictureImage(bmp, width, height, clear) {
  if (width === 0 || height === 0 || bmp.length === 0) return null;
  return new ImageData(picturePixels(bmp, width, height, clear), width, height);
}

// Draws `bmp` on `canvas` at its own size, as pictureImage gives it.
export function drawPicture(canvas, bmp, width, height, clear) {
  canvas.width = width;
  canvas.height = height;
  const image = pictureImage(bmp, width, height, clear);
  if (image) canvas.getContext('2d').putImageData(image, 0, 0);
}
