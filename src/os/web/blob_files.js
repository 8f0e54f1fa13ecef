// The files that bmp2spr writes in the page, held in Blobs as they are
// written, not in the module's memory: the new sprite file, which can be
// hundreds of megabytes, is handed to the page as a Blob of them, and the
// page never holds it twice. Given to the module with --pre-js: every
// regular file made in its in-memory file system is one of these.
//
// A file is its head, held in memory, and its tail, gathered in Blobs of
// PART bytes. The writer leaves room at the front for the directory and
// writes it last, the blocks in order after that room: a write past the end
// of a file with no tail grows the head to reach it, a write at the end goes
// to the tail, and a write within the head changes it. A write within the
// tail is not one that the tool makes, and fails as a system's write fails.
// Reads of the tail (a block compared with an earlier one) go through the
// worker's FileReaderSync. Written without destructuring and spreading,
// which emscripten's minifier of this version does not keep.

const PART = 8 << 20;
const EIO = 29; // emscripten's number for it

class BlobFile {
  constructor() {
    this.head = new Uint8Array(0);
    this.blobs = []; // {blob, at}: the tail's parts made, at where each starts
    this.pending = null; // the tail's bytes not in a Blob yet, PART at most
    this.pendingSize = 0;
    this.size = 0;
  }

  write(bytes, position) {
    const end = position + bytes.length;
    if (!this.blobs.length && !this.pendingSize && position >= this.head.length) this.grownHead(position);
    if (end <= this.head.length) {
      this.head.set(bytes, position);
    } else if (position === this.size) {
      // Copied into one buffer, used again for every part: no array is
      // left behind for each write.
      if (!this.pending) this.pending = new Uint8Array(PART);
      for (let from = 0; from < bytes.length; ) {
        const some = bytes.subarray(from, from + PART - this.pendingSize);
        this.pending.set(some, this.pendingSize);
        this.pendingSize += some.length;
        from += some.length;
        if (this.pendingSize === PART) this.flush();
      }
      this.size = end;
    } else {
      throw new FS.ErrnoError(EIO);
    }
  }

  grownHead(size) {
    const head = new Uint8Array(size);
    head.set(this.head);
    this.head = head;
    this.size = size;
  }

  flush() {
    if (!this.pendingSize) return;
    const at = this.blobs.length ? this.blobs[this.blobs.length - 1].at + this.blobs[this.blobs.length - 1].blob.size : this.head.length;
    this.blobs.push({ blob: new Blob([this.pending.subarray(0, this.pendingSize)]), at: at });
    this.pendingSize = 0;
  }

  // The bytes `position` to `end` of the file, into `buffer` at `offset`.
  read(buffer, offset, position, end) {
    if (position < this.head.length) {
      const part = this.head.subarray(position, Math.min(end, this.head.length));
      buffer.set(part, offset);
      offset += part.length;
      position += part.length;
    }
    if (position >= end) return;
    this.flush();
    for (const made of this.blobs) {
      if (position >= made.at + made.blob.size || position >= end) continue;
      const to = Math.min(end, made.at + made.blob.size);
      const part = new Uint8Array(BlobFile.reader().readAsArrayBuffer(made.blob.slice(position - made.at, to - made.at)));
      buffer.set(part, offset);
      offset += part.length;
      position = to;
    }
  }

  static reader() {
    if (!BlobFile.syncReader) BlobFile.syncReader = new FileReaderSync();
    return BlobFile.syncReader;
  }

  // Only what the tool asks: a file emptied, or cut where it ends.
  truncate(size) {
    if (size === this.size) return;
    if (size !== 0) throw new FS.ErrnoError(EIO);
    Object.assign(this, new BlobFile());
  }

  blob(type) {
    this.flush();
    return new Blob([this.head].concat(this.blobs.map((part) => part.blob)), { type: type });
  }
}

function holdFilesInBlobs() {
  const fileOps = Object.assign({}, MEMFS.stream_ops, {
    read(stream, buffer, offset, length, position) {
      const file = stream.node.contents;
      const end = Math.min(file.size, position + length);
      if (position >= end) return 0;
      file.read(buffer, offset, position, end);
      return end - position;
    },
    write(stream, buffer, offset, length, position) {
      const node = stream.node;
      node.contents.write(buffer.subarray(offset, offset + length), position);
      node.usedBytes = node.contents.size;
      node.timestamp = Date.now();
      return length;
    },
    allocate() {
      throw new FS.ErrnoError(EIO);
    },
    mmap() {
      throw new FS.ErrnoError(EIO);
    },
  });
  const createNode = MEMFS.createNode;
  MEMFS.createNode = function () {
    const node = createNode.apply(MEMFS, arguments);
    if (FS.isFile(node.mode)) {
      node.stream_ops = fileOps;
      node.contents = new BlobFile();
    }
    return node;
  };
  const resize = MEMFS.resizeFileStorage;
  MEMFS.resizeFileStorage = (node, size) => {
    if (!(node.contents instanceof BlobFile)) return resize(node, size);
    node.contents.truncate(size);
    node.usedBytes = node.contents.size;
  };
}

// The file at `path` as a Blob.
Module.blobOf = (path, type) => FS.lookupPath(path).node.contents.blob(type);
Module.preRun = [holdFilesInBlobs].concat(Module.preRun || []);
