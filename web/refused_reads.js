// A read that the browser refuses from a File it holds (WORKERFS), as
// Chromium refuses a file changed since it was chosen, fails as a system's
// read fails, so that the tool reports it as it reports any failed read.
// A classic script, as the workers load it.

const EIO = 29; // emscripten's number for it

function failRefusedReads(module) {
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
