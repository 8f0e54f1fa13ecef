// What both workers do with their module's file system.

const EIO = 29; // emscripten's number for it

// A read that the browser refuses from a File it holds (WORKERFS), as
// Chromium refuses a file changed since it was chosen, fails as a system's
// read fails, so that the tool reports it as it reports any failed read.
export function failRefusedReads(module) {
  const { WORKERFS } = module.FS.filesystems;
  const read = WORKERFS.stream_ops.read;
  WORKERFS.stream_ops.read = (...args) => {
    try {
      return read(...args);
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
