// The worker in which bmp2spr runs, its own main built to WebAssembly, as
// the command line runs it: `bmp2spr [--nearest] NAME.spr LOW HIGH` in a
// folder that holds the palettes and the pictures, and nothing else.
//
// No file is copied into the tool's memory: each is a link in that folder
// to a File or Blob mounted where the browser holds it (WORKERFS), read by
// the tool a picture at a time. The page sends the files as a few Blobs of
// many files each, with where each file lies in them (pack.js), which are
// read a window of many pictures at a time (BlobPart, worker_files.js). A
// picture from a zip is a slice of the zip where it is stored, and the Blob
// of its inflated bytes where it is deflated (zip_reader.js). The new sprite
// file is written into Blobs as the tool writes it (src/os/web/blob_files.js),
// and handed to the page as one.
//
// A worker of its own, beside spr2bmp's (unpack_worker.js): a pack runs while
// the frames are shown, and Cancel ends it by ending this worker alone.
//
// Requests: {id, kind: 'ready'} and {id, kind: 'pack', bundles: [Blob],
// names: [name], places: Float64Array (of each file its bundle, where it
// starts there and its size), low, high: File or null, name, nearest}; each
// gets one answer {id, ...}, or {id, error}; a pack also sends {id,
// progress: {step, done, count}} as it goes (tell()).

import { zipPictures, ZipRefused } from '../formats/zip_reader.js';
import Bmp2spr from './bmp2spr.js';
import { BlobPart, forgetWindow, readWhereHeld, removeFolder } from './worker_files.js';

// The module's name in the report, as the executable's on the command line.
const PROGRAM = 'bmp2spr.wasm';

// The module; the tests read its memory (browser.mjs).
export let tool = null;
const output = { stdout: [], stderr: [] };
let runs = 0;
let failedPictures = new Map(); // the pictures of the last pack that failed
// The pack being run, and how many of its pictures the tool has read.
const running = { id: 0, pictures: null, done: 0, told: 0 };

// Tells the page how far the pack is, {step, done, count}: the step 'zip'
// while a zip's pictures are taken out, 'pack' while the tool reads them; at
// once and then every tenth of a second. The tool runs to its end without a
// turn of the worker's event loop, but a message posted meanwhile reaches
// the page at once.
function tell(step, done, count) {
  if (performance.now() - running.told < 100) return;
  running.told = performance.now();
  postMessage({ id: running.id, progress: { step, done, count } });
}

function pictureRead(node) {
  if (!running.pictures?.has(node.contents)) return;
  tell('pack', ++running.done, running.pictures.size);
}

const ready = Bmp2spr({
  thisProgram: PROGRAM,
  // Both outputs byte by byte: the report is raw bytes ended by CR LF, the
  // line of --nearest goes to standard error.
  preRun: [
    (module) =>
      module.FS.init(
        null,
        (byte) => byte !== null && output.stdout.push(byte),
        (byte) => byte !== null && output.stderr.push(byte),
      ),
  ],
}).then((module) => {
  tool = module;
  readWhereHeld(module, pictureRead);
});

const text = (bytes) => new TextDecoder().decode(Uint8Array.from(bytes));

// The files that the page sent: [{name, part}], each a BlobPart of its
// bundle (the whole of it where its size is -1, as a zip), or of none where
// the browser did not read it.
function filesOf({ bundles, names, places }) {
  return names.map((name, k) => {
    const [bundle, at, size] = places.subarray(3 * k, 3 * k + 3);
    const blob = bundles[bundle] ?? null;
    return { name, part: new BlobPart(blob, at, size < 0 ? blob.size : size) };
  });
}

// The pictures of the files given: each .bmp file as it is, each .zip's
// pictures; a later picture of a name takes the place of an earlier one.
// Returns {pictures: Map name -> BlobPart, taken: [words], refused} where
// `refused` names a zip that could not be read, and why.
async function picturesOf(files) {
  const pictures = new Map();
  const taken = [];
  for (const file of files) {
    if (/\.zip$/i.test(file.name)) {
      let read;
      try {
        read = await zipPictures(file.part.slice(0, file.part.size), (done, count) => tell('zip', done, count));
      } catch (error) {
        if (!(error instanceof ZipRefused)) throw error;
        return { refused: `The zip ${file.name} was not read: ${error.message}.` };
      }
      for (const { name, blob, at, size } of read.pictures) pictures.set(name, new BlobPart(blob, at, size));
      taken.push(`${file.name}: ${read.pictures.length} picture${read.pictures.length === 1 ? '' : 's'}` +
        (read.left.length ? `; not used, as not pictures at the top of the zip: ${read.left.join(', ')}` : ''));
    } else {
      pictures.set(file.name, file.part);
    }
  }
  return { pictures, taken };
}

// Whether two palettes of one name are one file, as two names of one
// path are on the command line: the same bytes. A palette is 384 bytes, so
// larger files are not read to tell.
async function sameFile(a, b) {
  if (a === b) return true;
  if (a.size !== b.size || a.size > 64 << 10) return false;
  try {
    const [x, y] = await Promise.all([a.arrayBuffer(), b.arrayBuffer()]).then((both) => both.map((bytes) => new Uint8Array(bytes)));
    return x.every((byte, k) => byte === y[k]);
  } catch {
    return false;
  }
}

// Returns {refused} for what the page refuses before the tool runs, or
// {code, report, stderr, taken, paletteNames, sprite}: the
// tool's exit code, its report, what it wrote on standard error, what was
// taken from each zip, the palettes' names as given to the tool, and the
// new sprite file, a Blob.
async function pack({ id, low, high, name, nearest, ...sent }) {
  Object.assign(running, { id, told: -Infinity });
  const { pictures, taken, refused } = await picturesOf(filesOf(sent));
  if (refused) return { refused };
  // A palette, the sprite file and a picture of one name would be one file
  // in the folder, which the page cannot give them.
  if (pictures.has(name)) return { refused: `The sprite file is named ${name}, as a picture is: give it another name.` };
  const names = [name, ...pictures.keys()];
  for (const [role, file] of [['low', low], ['high', high]])
    if (file && names.includes(file.name))
      return { refused: `The ${role} palette is named ${file.name}, as the sprite file or a picture is: give it another name.` };
  // Two palettes of one name and different bytes: the high one in a folder
  // of its own, as the page's opening does.
  const paletteNames = { low: low?.name ?? '', high: high?.name ?? '' };
  if (low && high && low.name === high.name && !(await sameFile(low, high))) paletteNames.high = `high/${high.name}`;

  const FS = tool.FS;
  const folder = `/pack${++runs}`;
  const given = `/given${runs}`;
  // Every file as the browser holds it, under its number, linked into the
  // folder under its name.
  const linked = [...pictures];
  for (const role of ['low', 'high']) if (paletteNames[role]) linked.push([paletteNames[role], role === 'low' ? low : high]);
  FS.mkdir(folder);
  FS.mkdir(given);
  FS.mount(FS.filesystems.WORKERFS, { blobs: linked.map(([, data], k) => ({ name: `${k}`, data })) }, given);
  try {
    FS.chdir(folder);
    if (paletteNames.high.startsWith('high/')) FS.mkdir('high');
    linked.forEach(([linkName], k) => FS.analyzePath(linkName).exists || FS.symlink(`${given}/${k}`, linkName));
    output.stdout.length = 0;
    output.stderr.length = 0;
    Object.assign(running, { pictures: new Set(pictures.values()), done: 0, told: -Infinity });
    const code = tool.callMain([...(nearest ? ['--nearest'] : []), name, paletteNames.low, paletteNames.high]);
    const sprite = code === 0 ? tool.blobOf(name, 'application/octet-stream') : null;
    // On a failure, the pictures as the tool was given them, one of which
    // the page may ask for to show.
    failedPictures = code === 0 ? new Map() : pictures;
    return { code, report: text(output.stdout), stderr: text(output.stderr), taken, paletteNames, sprite };
  } finally {
    running.pictures = null;
    forgetWindow();
    FS.chdir('/');
    removeFolder(tool.FS, folder);
    FS.unmount(given);
    FS.rmdir(given);
  }
}

// A picture of the last pack that failed, as the tool was given it: {blob}.
function picture({ name }) {
  const part = failedPictures.get(name);
  return { blob: part.slice(0, part.size) };
}

const KINDS = { ready: () => ({}), pack, picture };

onmessage = async ({ data }) => {
  try {
    await ready;
    const answer = await KINDS[data.kind](data);
    postMessage({ id: data.id, ...answer });
  } catch (error) {
    postMessage({ id: data.id, error: String(error) });
  }
};
