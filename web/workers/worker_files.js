// What both workers do with their module: its file system, and what it
// gives as fields (adapters/page_failure.cpp, page_rules.cpp).

const EIO = 29; // emscripten's number for it

// A file that is a part of a Blob holding many files end to end, as the
// page sends pictures (pack.js): {size, blob, at}, mounted by WORKERFS as a
// Blob is; a blob of null is a file that the browser would not read. A read
// of a Blob costs about the same for one picture as for a thousand, and the
// tool reads the pictures in the order they lie in the Blob, so a window of
// WINDOW bytes is read at once and the next pictures are read from it.
export class BlobPart {
  constructor(blob, at, size) {
    Object.assign(this, { blob, at, size });
  }

  slice(from, to) {
    return this.blob.slice(this.at + from, this.at + Math.min(to, this.size));
  }
}

const WINDOW = 4 << 20;
let readAhead = null; // {blob, from, bytes}: the last part of a Blob read

// The bytes `from` to `to` of `part`'s Blob, from the window, or read into
// it. Where the window cannot be read, as Chromium refuses a Blob of a file
// changed since it was chosen, the bytes asked for alone are read: only a
// read of the changed file fails.
function windowBytes(reader, part, from, to) {
  from += part.at;
  to += part.at;
  if (!readAhead || readAhead.blob !== part.blob || from < readAhead.from || to > readAhead.from + readAhead.bytes.length) {
    readAhead = null;
    const end = Math.min(part.blob.size, Math.max(to, from + WINDOW));
    let bytes;
    try {
      bytes = reader.readAsArrayBuffer(part.blob.slice(from, end));
    } catch {
      bytes = reader.readAsArrayBuffer(part.blob.slice(from, to));
    }
    readAhead = { blob: part.blob, from, bytes: new Uint8Array(bytes) };
  }
  return readAhead.bytes.subarray(from - readAhead.from, to - readAhead.from);
}

// Lets go of the window, once a run is over.
export function forgetWindow() {
  readAhead = null;
}

// Reads from the Files and Blobs that the module holds where the browser
// holds them (WORKERFS), each BlobPart through the window, and `onRead` told
// of each file's first read. A read that the browser refuses, as Chromium
// refuses a file changed since it was chosen, fails as a system's read
// fails, so that the tool reports it as it reports any failed read.
export function readWhereHeld(module, onRead = () => {}) {
  const { WORKERFS } = module.FS.filesystems;
  const readHeld = WORKERFS.stream_ops.read;
  // The files read, kept apart from the node's own `read`, its permission.
  const read = new WeakSet();
  WORKERFS.stream_ops.read = (stream, buffer, offset, length, position) => {
    const { node } = stream;
    if (!read.has(node)) {
      read.add(node);
      onRead(node);
    }
    try {
      if (!(node.contents instanceof BlobPart)) return readHeld(stream, buffer, offset, length, position);
      if (!node.contents.blob) throw new Error('not read');
      if (position >= node.size) return 0;
      const bytes = windowBytes(WORKERFS.reader, node.contents, position, Math.min(node.size, position + length));
      buffer.set(bytes, offset);
      return bytes.length;
    } catch {
      throw new module.FS.ErrnoError(EIO);
    }
  };
}

// Removes a folder of the module's file system and all it holds, a run's
// files once they are no longer wanted.
export function removeFolder(FS, folder) {
  for (const name of FS.readdir(folder)) {
    if (name === '.' || name === '..') continue;
    const path = `${folder}/${name}`;
    if (FS.isDir(FS.lstat(path).mode)) removeFolder(FS, path);
    else FS.unlink(path);
  }
  FS.rmdir(folder);
}

// The failure that the module's last run reported: {kind, parts: [[name,
// value], ...]}, each part named as in the failure table; null if none.
export const failureFields = (module) => JSON.parse(module.ccall('LastFailureFields', 'string', [], []));

// What `name` says as a picture's name: {stem, frame, before, after}, or
// null for a name that is no picture's.
export const pictureFields = (module, name) => JSON.parse(module.ccall('PictureNameFields', 'string', ['string'], [name]));
