// Animated GIF files (GIF89a) of RGBA pictures whose pixels are either
// opaque or wholly transparent, as the tool's are once its background is
// made transparent. Each frame is the whole picture with a color table of
// its own: the tool's frames show at most 255 palette colors (index 0
// paints the background), so the background and every color of a frame
// fit the 256 entries of one table, and each frame is one image, drawn
// exactly. A picture of more colors than a table holds is refused rather
// than changed.

import { FileParts } from './file_parts.js';

const GIF_MAX = 0xffff;
const GIF_COLORS = 256;

// The codes of `indices` (of colors of a table of 2 ** minimum entries) by
// the variable-length LZW of GIF, packed from the low bit up, in sub-blocks
// of at most 255 bytes, ended by an empty one. The table of strings is
// started anew, with a clear code, once it holds 4,096 codes.
function gifLzw(indices, minimum) {
  const clear = 1 << minimum;
  const end = clear + 1;
  // At most one code of 12 bits for each pixel, and a clear code for each
  // 4,000 or so, so 2 bytes a pixel and a few more.
  const packed = new Uint8Array(2 * indices.length + 16);
  let size = 0;
  let bits = 0;
  let pending = 0;
  let width = minimum + 1;
  const emit = (code) => {
    pending |= code << bits;
    bits += width;
    while (bits >= 8) {
      packed[size++] = pending & 0xff;
      pending >>>= 8;
      bits -= 8;
    }
  };
  const strings = new Map(); // (code of a string << 8) | the index after it -> its code
  let next = end + 1;
  emit(clear);
  let prefix = indices[0];
  for (let k = 1; k < indices.length; k++) {
    const index = indices[k];
    const key = (prefix << 8) | index;
    const code = strings.get(key);
    if (code !== undefined) {
      prefix = code;
      continue;
    }
    emit(prefix);
    if (next === 4096) {
      emit(clear);
      strings.clear();
      width = minimum + 1;
      next = end + 1;
    } else {
      if (next >= 1 << width) width++;
      strings.set(key, next++);
    }
    prefix = index;
  }
  emit(prefix);
  emit(end);
  if (bits > 0) packed[size++] = pending & 0xff;

  const blocks = new Uint8Array(size + Math.ceil(size / 255) + 1);
  let at = 0;
  for (let from = 0; from < size; from += 255) {
    const length = Math.min(255, size - from);
    blocks[at++] = length;
    blocks.set(packed.subarray(from, from + length), at);
    at += length;
  }
  blocks[at++] = 0;
  return blocks.subarray(0, at);
}

// A GIF of frames of width x height, each shown for `hundredths` of a
// second, played over and over.
export class GifWriter {
  constructor(width, height, hundredths) {
    if (!(width >= 1 && height >= 1 && width <= GIF_MAX && height <= GIF_MAX))
      throw new Error(`a GIF picture cannot be ${width} × ${height} pixels`);
    this.width = width;
    this.height = height;
    this.hundredths = hundredths;
    this.parts = new FileParts();
    const start = new Uint8Array(13 + 19);
    const view = new DataView(start.buffer);
    start.set([...'GIF89a'].map((c) => c.charCodeAt(0)));
    view.setUint16(6, width, true); // the logical screen
    view.setUint16(8, height, true);
    start[10] = 0; // no global color table
    start[11] = 0; // background color index
    start[12] = 0; // no pixel aspect ratio
    // The application extension that readers take the number of plays
    // from: 0, without end.
    start.set([0x21, 0xff, 11, ...[...'NETSCAPE2.0'].map((c) => c.charCodeAt(0)), 3, 1, 0, 0, 0], 13);
    this.parts.push(start);
  }

  // The next frame, as RGBA: a pixel of alpha 0 is transparent; any other
  // is drawn opaque.
  add(rgba) {
    const indices = new Uint8Array(this.width * this.height);
    // Entry 0 is the transparent one, fuchsia as the tool's background, for
    // a reader that shows the table's colors.
    const colors = [0xff00ff];
    const entries = new Map();
    for (let pixel = 0; pixel < indices.length; pixel++) {
      const at = 4 * pixel;
      if (rgba[at + 3] === 0) continue; // index 0
      const color = (rgba[at] << 16) | (rgba[at + 1] << 8) | rgba[at + 2];
      let entry = entries.get(color);
      if (entry === undefined) {
        if (colors.length === GIF_COLORS)
          throw new Error(`a frame of more than ${GIF_COLORS - 1} colors and the transparent one cannot be one GIF image`);
        entry = colors.length;
        entries.set(color, entry);
        colors.push(color);
      }
      indices[pixel] = entry;
    }
    // The table holds 2 ** bits entries, at least 2; LZW starts at 2 bits.
    let bits = 1;
    while (1 << bits < colors.length) bits++;
    const head = new Uint8Array(8 + 10 + 3 * (1 << bits) + 1);
    const view = new DataView(head.buffer);
    // The graphic control extension: the frame is cleared away before the
    // next one (disposal 2), so that none shows through another's
    // transparent pixels; its time; entry 0 transparent.
    head.set([0x21, 0xf9, 4, (2 << 2) | 1], 0);
    view.setUint16(4, this.hundredths, true);
    head[6] = 0;
    head[7] = 0;
    // The image descriptor: the whole screen, with a local color table.
    head[8] = 0x2c;
    view.setUint16(9, 0, true);
    view.setUint16(11, 0, true);
    view.setUint16(13, this.width, true);
    view.setUint16(15, this.height, true);
    head[17] = 0x80 | (bits - 1);
    for (const [entry, color] of colors.entries()) head.set([color >> 16, (color >> 8) & 0xff, color & 0xff], 18 + 3 * entry);
    head[head.length - 1] = Math.max(2, bits); // LZW minimum code size
    this.parts.push(head);
    this.parts.push(gifLzw(indices, Math.max(2, bits)));
  }

  finish() {
    this.parts.push(Uint8Array.of(0x3b)); // the trailer
    return this.parts.finish('image/gif');
  }
}
