// The onion skin: the frame before the one shown, faint under it, so that an
// animator sees how a frame moves on from the last. The frame's own pixels
// are drawn as they are; where it shows the background, the frame before
// shows at a third of its strength: mixed one part to two with the
// background, or at a third of full opacity on the checkerboard. The frames
// loop, as the player plays them: under the first frame is the last.

import { pictureImage } from './pictures.js';

// The frame under `frame` of `count`, or null where there is no other.
export function frameBefore(frame, count) {
  return count > 1 ? (frame + count - 1) % count : null;
}

// Draws the picture `bmp` over `before`, both the tool's pictures of
// `width` x `height`; `background` is the tool's background color, and
// `clear` it again where it is drawn transparent, else null (pictureImage).
export function drawOnion(canvas, bmp, before, width, height, background, clear) {
  canvas.width = width;
  canvas.height = height;
  const image = pictureImage(bmp, width, height, background);
  const under = pictureImage(before, width, height, background);
  if (!image || !under) return;
  const rgba = image.data;
  const back = [background & 0xff, (background >> 8) & 0xff, (background >> 16) & 0xff];
  for (let at = 0; at < rgba.length; at += 4) {
    if (rgba[at + 3]) continue;
    const shows = under.data[at + 3] !== 0;
    for (let c = 0; c < 3; c++) {
      const color = shows ? under.data[at + c] : back[c];
      rgba[at + c] = clear === null && shows ? Math.round((color + 2 * back[c]) / 3) : color;
    }
    rgba[at + 3] = clear === null ? 255 : shows ? 85 : 0;
  }
  canvas.getContext('2d').putImageData(image, 0, 0);
}
