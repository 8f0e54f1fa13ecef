// Runs spr2bmp, the tool's own program built to WebAssembly, over its
// in-memory file system: the files go in under their own names, the program
// runs as on the command line, and its pictures and report come out as it
// wrote them.

let tool = null;
const output = [];
let runs = 0;

export async function startTool() {
  tool = await globalThis.Spr2bmp({
    // The module's name in the report, as the executable's on the command line.
    thisProgram: 'spr2bmp.wasm',
    // Standard output byte by byte, as the report is raw bytes ended by CR LF.
    preRun: [(module) => module.FS.init(null, (byte) => byte !== null && output.push(byte), () => {})],
  });
}

// files: {sprite, low, high}, each {name, bytes} or null for a file not
// given, whose argument is then empty, as a name left out on the command
// line. A file whose bytes are null is named but not there.
// Returns {code, report, width, height, frames: [{name, bytes, left, top,
// columns, rows, offset}]}, the frames being those whose pictures the run
// wrote.
export function runTool(files) {
  const FS = tool.FS;
  const folder = `/run${++runs}`;
  FS.mkdir(folder);
  FS.chdir(folder);
  try {
    const names = ['sprite', 'low', 'high'].map((role) => (files[role] ? files[role].name : ''));
    for (const file of [files.sprite, files.low, files.high]) {
      if (file && file.bytes) {
        FS.writeFile(file.name, file.bytes);
        // Marks the inputs, so that one named as a picture is not taken for
        // one unless the run wrote it.
        FS.utime(file.name, 0, 0);
      }
    }
    output.length = 0;
    const code = tool.callMain(names);
    const report = new TextDecoder().decode(Uint8Array.from(output));
    return { code, report, ...writtenPictures(names[0]) };
  } finally {
    for (const name of FS.readdir(folder)) if (name !== '.' && name !== '..') FS.unlink(name);
    FS.chdir('/');
    FS.rmdir(folder);
  }
}

// The sprite file's directory as the tool reads it, and the pictures of its
// frames in order, up to the first that the run did not write.
function writtenPictures(spriteName) {
  const result = { width: 0, height: 0, frames: [] };
  const at = spriteName ? tool.ccall('SpriteDirectory', 'number', ['string'], [spriteName]) : 0;
  if (!at) return result;
  const heap = tool.HEAPU8;
  const count = heap[at] | (heap[at + 1] << 8);
  result.width = heap[at + 2];
  result.height = heap[at + 3];
  const records = heap.slice(at + 4, at + 4 + 8 * count);
  for (let frame = 0; frame < count; frame++) {
    const name = tool.ccall('PictureName', 'string', ['string', 'number'], [spriteName, frame]);
    const found = tool.FS.analyzePath(name);
    if (!found.exists || found.object.timestamp === 0) break;
    const record = records.subarray(8 * frame, 8 * frame + 8);
    result.frames.push({
      name,
      bytes: tool.FS.readFile(name),
      left: record[0],
      top: record[1],
      columns: record[2],
      rows: record[3],
      offset: (record[4] | (record[5] << 8) | (record[6] << 16) | (record[7] << 24)) >>> 0,
    });
  }
  return result;
}
