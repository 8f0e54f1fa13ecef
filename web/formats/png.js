// PNG pictures of 8-bit RGBA (the signature, then IHDR, IDAT and IEND
// chunks, each with its length and CRC-32), and their animated form (APNG:
// an acTL chunk, and each frame after the first in fdAT chunks, each under
// its fcTL). Every row goes unfiltered (filter 0): the pictures are flat
// areas of few colors, which deflate packs well as they are.

import { crc32, deflated, deflater, FileParts } from './file_parts.js';

const PNG_SIGNATURE = Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a);
// The largest width, height and chunk length that PNG allows.
const PNG_MAX = 2 ** 31 - 1;

// A chunk: its data's length, its type, its data, and the CRC of the type
// and the data.
function pngChunk(type, data) {
  const chunk = new Uint8Array(12 + data.length);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, data.length);
  for (let k = 0; k < 4; k++) chunk[4 + k] = type.charCodeAt(k);
  chunk.set(data, 8);
  view.setUint32(8 + data.length, crc32(chunk.subarray(4, 8 + data.length)));
  return chunk;
}

// `fields`: [[bytes, value]], each a big-endian field of 1, 2 or 4 bytes.
function pngFields(fields) {
  const data = new Uint8Array(fields.reduce((size, [bytes]) => size + bytes, 0));
  const view = new DataView(data.buffer);
  let at = 0;
  for (const [bytes, value] of fields) {
    if (bytes === 4) view.setUint32(at, value);
    else if (bytes === 2) view.setUint16(at, value);
    else view.setUint8(at, value);
    at += bytes;
  }
  return data;
}

function pngStart(parts, width, height) {
  if (!(width >= 1 && height >= 1 && width <= PNG_MAX && height <= PNG_MAX))
    throw new Error(`a PNG picture cannot be ${width} × ${height} pixels`);
  parts.push(PNG_SIGNATURE);
  // 8 bits a sample, RGBA, deflate, the one filter method, not interlaced.
  parts.push(pngChunk('IHDR', pngFields([[4, width], [4, height], [1, 8], [1, 6], [1, 0], [1, 0], [1, 0]])));
}

// The rows of `rgba` (4 bytes a pixel, `width` pixels a row), each after
// its filter byte.
function pngRows(rgba, width) {
  const stride = 4 * width;
  const rows = rgba.length / stride;
  const filtered = new Uint8Array(rows * (stride + 1));
  for (let y = 0; y < rows; y++) filtered.set(rgba.subarray(y * stride, (y + 1) * stride), y * (stride + 1) + 1);
  return filtered;
}

// One picture as a PNG file.
export async function pngFile(rgba, width, height) {
  const parts = new FileParts();
  pngStart(parts, width, height);
  parts.push(pngChunk('IDAT', await deflated(pngRows(rgba, width), 'deflate')));
  parts.push(pngChunk('IEND', new Uint8Array(0)));
  return parts.finish('image/png');
}

// A picture too large to hold whole, written band by band: the rows go
// through one deflate stream, each part of which becomes an IDAT chunk.
export class PngBandWriter {
  constructor(width, height) {
    this.width = width;
    this.parts = new FileParts();
    pngStart(this.parts, width, height);
    this.stream = deflater('deflate', (part) => this.parts.push(pngChunk('IDAT', part)));
  }

  // The next rows, top down, as RGBA.
  add(rgba) {
    return this.stream.write(pngRows(rgba, this.width));
  }

  async finish() {
    await this.stream.close();
    this.parts.push(pngChunk('IEND', new Uint8Array(0)));
    return this.parts.finish('image/png');
  }
}

// An animated PNG of `count` frames of width x height, each shown for
// 100 / `hundredFrames` seconds (the speed in frames a second, times 100),
// played over and over. Each frame is the whole picture and replaces the
// one before, its transparent pixels with it (blend 0, "source"). The
// first frame is also the picture that a reader without animation shows.
export class ApngWriter {
  constructor(width, height, count, hundredFrames) {
    this.width = width;
    this.height = height;
    this.delay = [[2, 100], [2, hundredFrames]];
    this.sequence = 0;
    this.parts = new FileParts();
    pngStart(this.parts, width, height);
    // Its frames, and 0 plays: without end.
    this.parts.push(pngChunk('acTL', pngFields([[4, count], [4, 0]])));
  }

  async add(rgba) {
    const first = this.sequence === 0;
    this.parts.push(
      pngChunk('fcTL', pngFields([[4, this.sequence++], [4, this.width], [4, this.height], [4, 0], [4, 0], ...this.delay, [1, 0], [1, 0]])),
    );
    const data = await deflated(pngRows(rgba, this.width), 'deflate');
    if (first) this.parts.push(pngChunk('IDAT', data));
    else {
      const frame = new Uint8Array(4 + data.length);
      new DataView(frame.buffer).setUint32(0, this.sequence++);
      frame.set(data, 4);
      this.parts.push(pngChunk('fdAT', frame));
    }
  }

  finish() {
    this.parts.push(pngChunk('IEND', new Uint8Array(0)));
    return this.parts.finish('image/png');
  }
}
