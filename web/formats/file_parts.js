// What the page's writers of files share (zip.js, png.js, gif.js): CRC-32,
// the browser's own deflate, and the file gathered in Blobs as its parts
// come, so that it is held by the browser's storage of Blobs and not as
// arrays of the script's.

// Eight tables, so that the CRC takes eight bytes a step: table k gives the
// CRC of a byte followed by k zero bytes. A byte a step took 0.9 s of the
// 3.4 s that a zip of 1,500 pictures of 255 x 255 took to inflate.
const crcTables = Array.from({ length: 8 }, () => new Uint32Array(256));
for (let n = 0; n < 256; n++) {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  crcTables[0][n] = c;
}
for (let n = 0; n < 256; n++)
  for (let k = 1; k < 8; k++) crcTables[k][n] = crcTables[0][crcTables[k - 1][n] & 0xff] ^ (crcTables[k - 1][n] >>> 8);
const [t0, t1, t2, t3, t4, t5, t6, t7] = crcTables;

// The CRC-32 of `bytes`, going on from the CRC of the bytes before them.
export function crc32(bytes, before = 0) {
  let crc = before ^ 0xffffffff;
  let k = 0;
  for (const end = bytes.length - 7; k < end; k += 8) {
    const low = crc ^ (bytes[k] | (bytes[k + 1] << 8) | (bytes[k + 2] << 16) | (bytes[k + 3] << 24));
    crc =
      t7[low & 0xff] ^ t6[(low >>> 8) & 0xff] ^ t5[(low >>> 16) & 0xff] ^ t4[low >>> 24] ^
      t3[bytes[k + 4]] ^ t2[bytes[k + 5]] ^ t1[bytes[k + 6]] ^ t0[bytes[k + 7]];
  }
  for (; k < bytes.length; k++) crc = t0[(crc ^ bytes[k]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

function joined(parts, size) {
  const whole = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    whole.set(new Uint8Array(part.buffer, part.byteOffset, part.byteLength), at);
    at += part.byteLength;
  }
  return whole;
}

// Deflates what is written to it, in `format` ('deflate' is zlib's, as PNG
// takes it; 'deflate-raw' the bare stream, as a zip takes it), and hands
// each part of the result to onPart as the browser makes it, so that a
// long file is never held whole. Written and read straight through the
// stream's own writer and reader: through a Blob and a Response, each
// picture waits ten times as long.
export function deflater(format, onPart) {
  const stream = new CompressionStream(format);
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  const drained = (async () => {
    for (let read = await reader.read(); !read.done; read = await reader.read()) onPart(read.value);
  })();
  // Its failure is close()'s to report.
  drained.catch(() => {});
  return {
    write: (bytes) => writer.write(bytes),
    close: async () => {
      await writer.close();
      await drained;
    },
  };
}

export async function deflated(bytes, format) {
  const parts = [];
  let size = 0;
  const stream = deflater(format, (part) => {
    parts.push(part);
    size += part.length;
  });
  await Promise.all([stream.write(bytes), stream.close()]);
  return joined(parts, size);
}

// A file made part by part (Uint8Arrays or DataViews), put into Blobs a few
// megabytes at a time: each part into one array first, as a Blob of
// thousands of small parts costs Firefox the better part of a second of the
// page's main thread to take in.
export class FileParts {
  constructor() {
    this.blobs = [];
    this.pending = [];
    this.pendingSize = 0;
    this.size = 0;
  }

  push(part) {
    this.pending.push(part);
    this.pendingSize += part.byteLength;
    this.size += part.byteLength;
    if (this.pendingSize >= 8 << 20) this.flush();
  }

  flush() {
    this.blobs.push(new Blob([joined(this.pending, this.pendingSize)]));
    this.pending = [];
    this.pendingSize = 0;
  }

  // The file as a Blob, once every part is pushed.
  finish(type) {
    this.flush();
    return new Blob(this.blobs, { type });
  }
}
