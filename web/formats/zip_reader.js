// Reads the pictures out of a zip archive such as the page saves
// (zip.js): entries stored or deflated, with the 64-bit extension where
// zip.js writes it, or written as a stream, their sizes in a descriptor
// after their data and in the central directory. Strict: what the layout
// does not say plainly, an entry encrypted, compressed otherwise, split
// over disks or overlapping another, a CRC or a size that does not match,
// refuses the whole archive with a message; nothing is guessed. An entry
// is taken only if it is at the top of the archive and its name is a
// picture's, as the caller tells. Read in two steps: the central
// directory's entries first, whose names alone may be enough for the tool
// to refuse them, then their data, no more of each than the tool reads of
// a picture.

import { crc32, FileParts } from './file_parts.js';
import { getUint64, MAX16, MAX32, ZIP_CENTRAL, ZIP_END, ZIP_END64, ZIP_EXTENSION64, ZIP_LOCAL, ZIP_LOCATOR64 } from './zip_layout.js';

export class ZipRefused extends Error {}

// More than the names of 65,535 pictures take: a larger central directory
// is not one of pictures, and would only be read into memory.
const MOST_CENTRAL = 16 << 20;
// Entries are checked and inflated a part at a time.
const PART = 1 << 20;
// Bit 3 of an entry's flags: written as a stream, its CRC and sizes in a
// descriptor after its data, and perhaps 0 in its local header.
const STREAMED = 0x0008;
const DESCRIPTOR_SIGNATURE = 0x08074b50;
// Deflated data goes to the inflater this much at a time: what comes out
// of one part is made at once, up to about a thousand times its size for
// data that is all zeros.
const INFLATED_FROM = 16 << 10;

// Reads of the archive go through a window of WINDOW bytes read at once:
// a zip of 20,000 pictures is 40,000 reads of local headers and 20,000 of
// entries, each of which costs the browser about a millisecond, as much as
// a read of the window.
const WINDOW = 4 << 20;
let ahead = null; // {file, from, bytes}: the window last read

async function bytesAt(file, from, to) {
  to = Math.min(to, file.size);
  try {
    if (to - from > WINDOW) return new Uint8Array(await file.slice(from, to).arrayBuffer());
    if (!ahead || ahead.file !== file || from < ahead.from || to > ahead.from + ahead.bytes.length) {
      ahead = null;
      ahead = { file, from, bytes: new Uint8Array(await file.slice(from, Math.min(file.size, from + WINDOW)).arrayBuffer()) };
    }
    return ahead.bytes.subarray(from - ahead.from, to - ahead.from);
  } catch {
    throw new ZipRefused('the browser could not read it');
  }
}

// `read()`, the window let go of once it is done.
async function windowed(read) {
  try {
    return await read();
  } finally {
    ahead = null;
  }
}

const viewOf = (bytes) => new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);

// The end of the central directory, and the 64-bit record where the
// archive has one: {count, size, at, end}, `end` where the central
// directory must stop.
async function centralDirectory(file) {
  const tailFrom = Math.max(0, file.size - ZIP_END.size - MAX16);
  const tail = await bytesAt(file, tailFrom, file.size);
  const view = viewOf(tail);
  let end = -1;
  for (let at = tail.length - ZIP_END.size; at >= 0 && end < 0; at--)
    if (view.getUint32(at, true) === ZIP_END.signature && at + ZIP_END.size + view.getUint16(at + 20, true) === tail.length) end = at;
  if (end < 0) throw new ZipRefused('it is not a zip archive (it has no end of a central directory)');
  if (view.getUint16(end + 4, true) !== 0 || view.getUint16(end + 6, true) !== 0 || view.getUint16(end + 8, true) !== view.getUint16(end + 10, true))
    throw new ZipRefused('it is split over several disks');
  let count = view.getUint16(end + 10, true);
  let size = view.getUint32(end + 12, true);
  let at = view.getUint32(end + 16, true);
  let stop = tailFrom + end;
  if (count === MAX16 || size === MAX32 || at === MAX32) {
    const locatorAt = stop - ZIP_LOCATOR64.size;
    const locator = locatorAt >= 0 ? viewOf(await bytesAt(file, locatorAt, stop)) : null;
    if (!locator || locator.getUint32(0, true) !== ZIP_LOCATOR64.signature) throw new ZipRefused('its 64-bit end of the central directory is missing');
    if (locator.getUint32(4, true) !== 0 || locator.getUint32(16, true) !== 1) throw new ZipRefused('it is split over several disks');
    const recordAt = getUint64(locator, 8);
    const record = recordAt + ZIP_END64.size <= locatorAt ? viewOf(await bytesAt(file, recordAt, recordAt + ZIP_END64.size)) : null;
    if (!record || record.getUint32(0, true) !== ZIP_END64.signature || recordAt + 12 + getUint64(record, 4) !== locatorAt)
      throw new ZipRefused('its 64-bit end of the central directory is not where it says');
    if (record.getUint32(16, true) !== 0 || record.getUint32(20, true) !== 0 || getUint64(record, 24) !== getUint64(record, 32))
      throw new ZipRefused('it is split over several disks');
    count = getUint64(record, 32);
    size = getUint64(record, 40);
    at = getUint64(record, 48);
    stop = recordAt;
  }
  if (at + size !== stop) throw new ZipRefused('its central directory is not where its end says');
  if (size > MOST_CENTRAL) throw new ZipRefused(`its central directory is larger than ${MOST_CENTRAL >> 20} MiB`);
  return { count, size, at };
}

// The extra fields of a header: the 64-bit extension's values, in order,
// for those of `fields` that are MAX32.
function widened(view, from, length, fields, what) {
  const wide = fields.filter((value) => value === MAX32).length;
  let values = [];
  for (let at = from; at < from + length; ) {
    if (at + 4 > from + length) throw new ZipRefused(`the extra fields of ${what} run past their length`);
    const id = view.getUint16(at, true);
    const size = view.getUint16(at + 2, true);
    if (at + 4 + size > from + length) throw new ZipRefused(`the extra fields of ${what} run past their length`);
    if (id === ZIP_EXTENSION64) {
      if (size < 8 * wide) throw new ZipRefused(`the 64-bit sizes of ${what} are missing`);
      values = Array.from({ length: wide }, (_, k) => getUint64(view, at + 4 + 8 * k));
    }
    at += 4 + size;
  }
  if (values.length < wide) throw new ZipRefused(`the 64-bit sizes of ${what} are missing`);
  return fields.map((value) => (value === MAX32 ? values.shift() : value));
}

const utf8 = new TextDecoder('utf-8', { fatal: true });

function nameOf(bytes, flags, index) {
  // Without bit 11 a name is in a code page the archive does not say.
  if (!(flags & 0x800) && bytes.some((byte) => byte >= 0x80))
    throw new ZipRefused(`the name of entry ${index + 1} is in an unnamed code page, not UTF-8`);
  try {
    return utf8.decode(bytes);
  } catch {
    throw new ZipRefused(`the name of entry ${index + 1} is not UTF-8`);
  }
}

// Every entry of the central directory: {name, flags, method, crc, packed,
// size, local}.
async function entriesOf(file, central) {
  const bytes = await bytesAt(file, central.at, central.at + central.size);
  const view = viewOf(bytes);
  const entries = [];
  let at = 0;
  for (let index = 0; index < central.count; index++) {
    if (at + ZIP_CENTRAL.size > bytes.length || view.getUint32(at, true) !== ZIP_CENTRAL.signature)
      throw new ZipRefused(`entry ${index + 1} of its central directory is not there`);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const next = at + ZIP_CENTRAL.size + nameLength + extraLength + view.getUint16(at + 32, true);
    if (next > bytes.length) throw new ZipRefused(`entry ${index + 1} of its central directory runs past its end`);
    const flags = view.getUint16(at + 8, true);
    const name = nameOf(bytes.subarray(at + ZIP_CENTRAL.size, at + ZIP_CENTRAL.size + nameLength), flags, index);
    const [size, packed, local] = widened(
      view,
      at + ZIP_CENTRAL.size + nameLength,
      extraLength,
      [view.getUint32(at + 24, true), view.getUint32(at + 20, true), view.getUint32(at + 42, true)],
      name,
    );
    entries.push({ name, flags, method: view.getUint16(at + 10, true), crc: view.getUint32(at + 16, true), packed, size, local });
    at = next;
  }
  if (at !== bytes.length) throw new ZipRefused('its central directory holds more than its entries');
  return entries;
}

// Where the data of `entry` starts, once its local header is found to say
// what the central directory says.
async function dataStart(file, entry, end) {
  const fixed = await bytesAt(file, entry.local, Math.min(end, entry.local + ZIP_LOCAL.size));
  if (fixed.length < ZIP_LOCAL.size || viewOf(fixed).getUint32(0, true) !== ZIP_LOCAL.signature) throw new ZipRefused(`the local header of ${entry.name} is not there`);
  const nameLength = viewOf(fixed).getUint16(26, true);
  const extraLength = viewOf(fixed).getUint16(28, true);
  const header = await bytesAt(file, entry.local, Math.min(end, entry.local + ZIP_LOCAL.size + nameLength + extraLength));
  const view = viewOf(header);
  if (ZIP_LOCAL.size + nameLength + extraLength > header.length) throw new ZipRefused(`the local header of ${entry.name} runs past the central directory`);
  const [size, packed] = widened(view, ZIP_LOCAL.size + nameLength, extraLength, [view.getUint32(22, true), view.getUint32(18, true)], entry.name);
  // Written as a stream, a local header may leave each value 0, to come in
  // the descriptor.
  const says = (value, central) => value === central || (entry.flags & STREAMED && value === 0);
  const same =
    view.getUint16(6, true) === entry.flags &&
    view.getUint16(8, true) === entry.method &&
    says(view.getUint32(14, true), entry.crc) &&
    says(size, entry.size) &&
    says(packed, entry.packed) &&
    nameOf(header.subarray(ZIP_LOCAL.size, ZIP_LOCAL.size + nameLength), entry.flags, 0) === entry.name;
  if (!same) throw new ZipRefused(`the local header of ${entry.name} does not say what the central directory says`);
  return entry.local + ZIP_LOCAL.size + nameLength + extraLength;
}

// The descriptor that follows the data of an entry written as a stream,
// at `at`, before `next`: with or without its signature, its sizes of 4 or
// 8 bytes, it must say what the central directory says.
async function descriptorFits(file, entry, at, next) {
  const bytes = await bytesAt(file, at, Math.min(next, at + 24));
  const view = viewOf(bytes);
  for (const signed of [4, 0])
    for (const wide of [8, 4]) {
      if (signed + 4 + 2 * wide > bytes.length || (signed && view.getUint32(0, true) !== DESCRIPTOR_SIGNATURE)) continue;
      const value = (k) => (wide === 8 ? getUint64(view, signed + 4 + 8 * k) : view.getUint32(signed + 4 + 4 * k, true));
      if (view.getUint32(signed, true) === entry.crc && value(0) === entry.packed && value(1) === entry.size) return;
    }
  throw new ZipRefused(`the descriptor after ${entry.name} is not there, or does not say what the central directory says`);
}

// Where the entry's bytes are, each part checked as it comes, its CRC and
// its size against the central directory's: {blob, at, size}, its `size`
// bytes at `at` in `blob`. A stored entry is in the archive, read where the
// browser holds it; an inflated one is pushed to `inflated`, the parts of
// one file of every inflated entry, end to end, which keeps them in Blobs a
// few megabytes at a time, so that the script holds no more than that of
// them. An entry is never inflated past the most the tool reads of it and a
// byte (`entry.limit`, by which the tool knows a file too large), so that
// one said to be of 4 GiB costs what one at the limit does: it gives its
// first `entry.limit + 1` bytes alone, unchecked, which the tool refuses as
// any file that large.
async function entryPlace(file, entry, from, inflated) {
  const cut = entry.size > entry.limit;
  const wanted = cut ? entry.limit + 1 : entry.size;
  if (entry.method === 0 && cut) return { blob: file, at: from, size: wanted };
  const at = inflated.size;
  let crc = 0;
  let size = 0;
  // The part, or as much of it as is wanted; more than the entry's size is
  // a lie of the archive's.
  const take = (part) => {
    if (size + part.length > wanted && !cut) throw new ZipRefused(`${entry.name} holds more than its ${entry.size} bytes`);
    const kept = part.subarray(0, wanted - size);
    size += kept.length;
    if (!cut) crc = crc32(kept, crc);
    return kept;
  };
  if (entry.method === 0) {
    for (let part = 0; part < entry.packed; part += PART) take(await bytesAt(file, from + part, from + Math.min(entry.packed, part + PART)));
  } else {
    // Fed from the window, not from a slice's own stream, which is a read
    // of its own for each entry.
    let part = 0;
    const packedParts = new ReadableStream(
      {
        async pull(controller) {
          if (part >= entry.packed) return controller.close();
          controller.enqueue(await bytesAt(file, from + part, from + Math.min(entry.packed, part + INFLATED_FROM)));
          part += INFLATED_FROM;
        },
      },
      { highWaterMark: 0 },
    );
    const reader = packedParts.pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    try {
      for (let read = await reader.read(); !read.done; read = await reader.read()) {
        inflated.push(take(read.value));
        if (size === wanted && cut) break;
      }
    } catch (error) {
      if (error instanceof ZipRefused) throw error;
      throw new ZipRefused(`${entry.name} is not deflated data that ends where the entry ends`);
    } finally {
      reader.cancel().catch(() => {});
    }
  }
  if (size !== wanted) throw new ZipRefused(`${entry.name} holds ${size} bytes, not ${entry.size}`);
  if (!cut && crc !== entry.crc) throw new ZipRefused(`the CRC of ${entry.name} does not match its bytes`);
  return entry.method === 0 ? { blob: file, at: from, size } : { blob: inflated, at, size };
}

// The entries of the archive `file` at its top that the tool takes, from
// its central directory alone: {file, central, taken: [entry], left: [the
// names not taken]}. `limitOf(name)` is the most bytes that the tool reads
// of a file of that name, 0 for one it does not take. Raises ZipRefused,
// saying why.
export function zipEntries(file, limitOf) {
  return windowed(() => entriesTaken(file, limitOf));
}

async function entriesTaken(file, limitOf) {
  const central = await centralDirectory(file);
  const entries = await entriesOf(file, central);
  for (const entry of entries) entry.limit = /[/\\]/.test(entry.name) ? 0 : limitOf(entry.name);
  const picture = (entry) => entry.limit > 0;
  const taken = entries.filter(picture);
  const names = new Set();
  for (const entry of taken) {
    if (names.has(entry.name)) throw new ZipRefused(`it holds ${entry.name} twice`);
    names.add(entry.name);
    if (entry.flags & 0x0001) throw new ZipRefused(`${entry.name} is encrypted`);
    if (entry.method !== 0 && entry.method !== 8) throw new ZipRefused(`${entry.name} is compressed by method ${entry.method}, neither stored nor deflated`);
    if (entry.method === 0 && entry.packed !== entry.size) throw new ZipRefused(`${entry.name} is stored, but its two sizes differ`);
  }
  return { file, central, taken, left: entries.filter((entry) => !picture(entry)).map((entry) => entry.name) };
}

// The pictures of the entries that zipEntries() took: [{name, blob, at,
// size}], each picture's bytes `size` bytes at `at` in `blob`;
// `onPicture(done, count)` is told of each picture taken out. Raises
// ZipRefused, saying why.
export function zipPictures(entries, onPicture = () => {}) {
  return windowed(() => picturesIn(entries, onPicture));
}

async function picturesIn({ file, central, taken }, onPicture) {
  const starts = [];
  for (const entry of taken) starts.push(await dataStart(file, entry, central.at));
  // In the archive's order, each entry's data, and its descriptor where it
  // has one, must end before the next header and the central directory.
  const order = taken.map((_, k) => k).sort((a, b) => taken[a].local - taken[b].local);
  for (const [place, k] of order.entries()) {
    const next = place + 1 < order.length ? taken[order[place + 1]].local : central.at;
    const end = starts[k] + taken[k].packed;
    if (end > next) throw new ZipRefused(`${taken[k].name} overlaps what follows it`);
    if (taken[k].flags & STREAMED) await descriptorFits(file, taken[k], end, next);
  }
  const pictures = [];
  const inflated = new FileParts();
  for (const [k, entry] of taken.entries()) {
    pictures.push({ name: entry.name, ...(await entryPlace(file, entry, starts[k], inflated)) });
    onPicture(k + 1, taken.length);
  }
  const whole = inflated.finish();
  for (const picture of pictures) if (picture.blob === inflated) picture.blob = whole;
  return pictures;
}
