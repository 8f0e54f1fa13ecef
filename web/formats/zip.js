// A zip archive written entry by entry as the pictures are made, each
// entry compressed with the browser's own deflate where that makes it
// smaller and stored as it is otherwise, so that each one comes out byte for
// byte; in the zip format's layout, with its 64-bit extension where an
// archive holds 65,535 entries or more, or 4 GiB.

import { crc32, deflated, FileParts } from './file_parts.js';
import { MAX16, MAX32, setUint64, ZIP_CENTRAL, ZIP_END, ZIP_END64, ZIP_EXTENSION64, ZIP_LOCAL, ZIP_LOCATOR64 } from './zip_layout.js';

export class ZipWriter {
  constructor(date = new Date()) {
    this.time = (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1);
    this.day = ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate();
    this.parts = new FileParts();
    this.central = [];
    this.count = 0;
  }

  get offset() {
    return this.parts.size;
  }

  push(part) {
    this.parts.push(part);
  }

  async add(fileName, bytes) {
    const packed = await deflated(bytes, 'deflate-raw');
    const name = new TextEncoder().encode(fileName);
    const crc = crc32(bytes);
    const method = packed.length < bytes.length ? 8 : 0;
    const data = method ? packed : bytes;
    const needed = method ? 20 : 10;
    // Bit 11: the name is UTF-8.
    const flags = name.some((byte) => byte >= 0x80) ? 0x800 : 0;
    const local = new DataView(new ArrayBuffer(ZIP_LOCAL.size));
    local.setUint32(0, ZIP_LOCAL.signature, true);
    local.setUint16(4, needed, true); // version needed to extract
    local.setUint16(6, flags, true);
    local.setUint16(8, method, true);
    local.setUint16(10, this.time, true);
    local.setUint16(12, this.day, true);
    local.setUint32(14, crc, true);
    local.setUint32(18, data.length, true); // compressed size
    local.setUint32(22, bytes.length, true); // uncompressed size
    local.setUint16(26, name.length, true);
    local.setUint16(28, 0, true); // extra field length

    // An entry is one picture, never 4 GiB; only where it starts may need
    // the 64-bit extension.
    const far = this.offset >= MAX32;
    const entry = new DataView(new ArrayBuffer(ZIP_CENTRAL.size + (far ? 12 : 0)));
    entry.setUint32(0, ZIP_CENTRAL.signature, true);
    entry.setUint16(4, 0x0300 | (far ? 45 : needed), true); // made by: Unix, this version
    entry.setUint16(6, far ? 45 : needed, true); // version needed to extract
    entry.setUint16(8, flags, true);
    entry.setUint16(10, method, true);
    entry.setUint16(12, this.time, true);
    entry.setUint16(14, this.day, true);
    entry.setUint32(16, crc, true);
    entry.setUint32(20, data.length, true);
    entry.setUint32(24, bytes.length, true);
    entry.setUint16(28, name.length, true);
    entry.setUint16(30, far ? 12 : 0, true); // extra field length
    entry.setUint16(32, 0, true); // comment length
    entry.setUint16(34, 0, true); // disk number start
    entry.setUint16(36, 0, true); // internal attributes
    entry.setUint32(38, 0o100644 << 16, true); // external attributes: a regular file, rw-r--r--
    entry.setUint32(42, far ? MAX32 : this.offset, true); // offset of the local header
    if (far) {
      entry.setUint16(46, ZIP_EXTENSION64, true);
      entry.setUint16(48, 8, true);
      setUint64(entry, 50, this.offset);
    }
    this.central.push(entry, name);
    this.push(local);
    this.push(name);
    this.push(data);
    this.count++;
  }

  // The archive as a Blob, once every entry is added.
  finish() {
    const centralAt = this.offset;
    for (const part of this.central) this.push(part);
    const centralSize = this.offset - centralAt;
    if (this.count >= MAX16 || centralAt >= MAX32 || centralSize >= MAX32) {
      const record = new DataView(new ArrayBuffer(ZIP_END64.size));
      record.setUint32(0, ZIP_END64.signature, true);
      setUint64(record, 4, ZIP_END64.size - 12); // size of the rest of the record
      record.setUint16(12, 0x032d, true); // made by: Unix, 4.5
      record.setUint16(14, 45, true); // version needed to extract
      record.setUint32(16, 0, true); // number of this disk
      record.setUint32(20, 0, true); // disk where the central directory starts
      setUint64(record, 24, this.count); // entries on this disk
      setUint64(record, 32, this.count); // entries in all
      setUint64(record, 40, centralSize);
      setUint64(record, 48, centralAt);
      const locator = new DataView(new ArrayBuffer(ZIP_LOCATOR64.size));
      locator.setUint32(0, ZIP_LOCATOR64.signature, true);
      locator.setUint32(4, 0, true); // disk of the zip64 record
      setUint64(locator, 8, this.offset); // where the zip64 record starts
      locator.setUint32(16, 1, true); // disks in all
      this.push(record);
      this.push(locator);
    }
    const end = new DataView(new ArrayBuffer(ZIP_END.size));
    end.setUint32(0, ZIP_END.signature, true);
    end.setUint16(4, 0, true); // number of this disk
    end.setUint16(6, 0, true); // disk where the central directory starts
    end.setUint16(8, Math.min(this.count, MAX16), true); // entries on this disk
    end.setUint16(10, Math.min(this.count, MAX16), true); // entries in all
    end.setUint32(12, Math.min(centralSize, MAX32), true);
    end.setUint32(16, Math.min(centralAt, MAX32), true); // where the central directory starts
    end.setUint16(20, 0, true); // comment length
    this.push(end);
    this.central = [];
    return this.parts.finish('application/zip');
  }
}
