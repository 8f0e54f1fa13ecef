// A zip archive of files stored as they are, uncompressed, so that each one
// comes out byte for byte; the layout is that of PKWARE's APPNOTE, without
// its 64-bit extension.

const crcTable = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c;
});

function crc32(bytes) {
  let crc = 0xffffffff;
  for (let k = 0; k < bytes.length; k++) crc = crcTable[(crc ^ bytes[k]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

// The most a zip without the 64-bit extension holds: 65,535 entries and
// 4 GiB in all.
export function fitsInZip(files) {
  const total = files.reduce((sum, file) => sum + 30 + 46 + 2 * file.name.length * 3 + file.bytes.length, 22);
  return files.length < 0xffff && total < 0xffffffff;
}

// files: [{name, bytes}]; returns the archive as a Blob.
export function makeZip(files, date = new Date()) {
  const time = (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1);
  const day = ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate();
  const encoder = new TextEncoder();
  const parts = [];
  const central = [];
  let offset = 0;
  for (const file of files) {
    const name = encoder.encode(file.name);
    const crc = crc32(file.bytes);
    // Bit 11: the name is UTF-8.
    const flags = name.some((byte) => byte >= 0x80) ? 0x800 : 0;
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true); // local file header signature
    local.setUint16(4, 10, true); // version needed to extract: 1.0
    local.setUint16(6, flags, true);
    local.setUint16(8, 0, true); // method: stored
    local.setUint16(10, time, true);
    local.setUint16(12, day, true);
    local.setUint32(14, crc, true);
    local.setUint32(18, file.bytes.length, true); // compressed size
    local.setUint32(22, file.bytes.length, true); // uncompressed size
    local.setUint16(26, name.length, true);
    local.setUint16(28, 0, true); // extra field length
    parts.push(local, name, file.bytes);

    const entry = new DataView(new ArrayBuffer(46));
    entry.setUint32(0, 0x02014b50, true); // central directory header signature
    entry.setUint16(4, 0x031e, true); // made by: version 3.0 on Unix
    entry.setUint16(6, 10, true); // version needed to extract
    entry.setUint16(8, flags, true);
    entry.setUint16(10, 0, true); // method: stored
    entry.setUint16(12, time, true);
    entry.setUint16(14, day, true);
    entry.setUint32(16, crc, true);
    entry.setUint32(20, file.bytes.length, true);
    entry.setUint32(24, file.bytes.length, true);
    entry.setUint16(28, name.length, true);
    entry.setUint16(30, 0, true); // extra field length
    entry.setUint16(32, 0, true); // comment length
    entry.setUint16(34, 0, true); // disk number start
    entry.setUint16(36, 0, true); // internal attributes
    entry.setUint32(38, 0o100644 << 16, true); // external attributes: a regular file, rw-r--r--
    entry.setUint32(42, offset, true); // offset of the local header
    central.push(entry, name);
    offset += 30 + name.length + file.bytes.length;
  }
  const centralSize = central.reduce((sum, part) => sum + part.byteLength, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true); // end of central directory signature
  end.setUint16(4, 0, true); // number of this disk
  end.setUint16(6, 0, true); // disk where the central directory starts
  end.setUint16(8, files.length, true); // entries on this disk
  end.setUint16(10, files.length, true); // entries in all
  end.setUint32(12, centralSize, true);
  end.setUint32(16, offset, true); // where the central directory starts
  end.setUint16(20, 0, true); // comment length
  return new Blob([...parts, ...central, end], { type: 'application/zip' });
}
