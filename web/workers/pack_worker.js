// The worker in which bmp2spr runs, its own main built to WebAssembly, as
// the command line runs it: `bmp2spr [--nearest] NAME.spr LOW HIGH` in a
// folder that holds the palettes and the pictures, and nothing else; with
// `--sheet NAME.json` where a sprite sheet's JSON is among them.
//
// No file is copied into the tool's memory: each is a link in that folder
// to a File or Blob mounted where the browser holds it (WORKERFS), read by
// the tool a picture at a time. A picture from a zip is a slice of the zip
// where it is stored, and the Blob of its inflated bytes where it is
// deflated (zip_reader.js). The new sprite file is written in the
// in-memory file system, as the tool writes it, and handed to the page
// whole.
//
// A worker of its own, beside spr2bmp's (unpack_worker.js): a pack runs while
// the frames are shown, and Cancel ends it by ending this worker alone.
//
// Requests: {id, kind: 'ready'} and {id, kind: 'pack', pictures: [File],
// low, high: File or null, name, nearest}; each gets one answer {id, ...},
// or {id, error}.

import { zipPictures, ZipRefused } from '../formats/zip_reader.js';
import Bmp2spr from './bmp2spr.js';
import { failRefusedReads, removeFolder } from './worker_files.js';

// The module's name in the report, as the executable's on the command line.
const PROGRAM = 'bmp2spr.wasm';

// The module; the tests read its memory (browser.mjs).
export let tool = null;
const output = { stdout: [], stderr: [] };
let runs = 0;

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
  failRefusedReads(module);
});

const text = (bytes) => new TextDecoder().decode(Uint8Array.from(bytes));

// The pictures of the files given: each .bmp file as it is, each .zip's
// pictures; a later picture of a name takes the place of an earlier one.
// Returns {pictures: Map name -> Blob, taken: [words], refused} where
// `refused` names a zip that could not be read, and why.
async function picturesOf(files) {
  const pictures = new Map();
  const taken = [];
  for (const file of files) {
    if (/\.zip$/i.test(file.name)) {
      let read;
      try {
        read = await zipPictures(file);
      } catch (error) {
        if (!(error instanceof ZipRefused)) throw error;
        return { refused: `The zip ${file.name} was not read: ${error.message}.` };
      }
      for (const { name, blob } of read.pictures) pictures.set(name, blob);
      taken.push(`${file.name}: ${read.pictures.length} picture${read.pictures.length === 1 ? '' : 's'}` +
        (read.left.length ? `; not used, as not pictures at the top of the zip: ${read.left.join(', ')}` : ''));
    } else {
      pictures.set(file.name, file);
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
// {code, report, stderr, taken, paletteNames, sprite, pictures}: the
// tool's exit code, its report, what it wrote on standard error, what was
// taken from each zip, the palettes' names as given to the tool, and the
// bytes of the new sprite file.
async function pack({ pictures: files, low, high, name, nearest }) {
  const { pictures, taken, refused } = await picturesOf(files);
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
    const sheet = [...pictures.keys()].find((file) => /\.json$/i.test(file));
    const code = tool.callMain([...(nearest ? ['--nearest'] : []), ...(sheet ? ['--sheet', sheet] : []), name, paletteNames.low, paletteNames.high]);
    const sprite = code === 0 ? FS.readFile(name) : null;
    // On a failure, the pictures as the tool was given them, one of which
    // the page may show.
    return { code, report: text(output.stdout), stderr: text(output.stderr), taken, paletteNames, sprite, pictures: code === 0 ? null : pictures };
  } finally {
    FS.chdir('/');
    removeFolder(tool.FS, folder);
    FS.unmount(given);
    FS.rmdir(given);
  }
}

const KINDS = { ready: () => ({}), pack };

onmessage = async ({ data }) => {
  try {
    await ready;
    const answer = await KINDS[data.kind](data);
    postMessage({ id: data.id, ...answer }, answer.sprite ? [answer.sprite.buffer] : []);
  } catch (error) {
    postMessage({ id: data.id, error: String(error) });
  }
};
