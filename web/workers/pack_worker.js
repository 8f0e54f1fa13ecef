// The worker in which bmp2spr runs, its own main built to WebAssembly, as
// the command line runs it: `bmp2spr [--nearest] NAME.spr LOW HIGH` in a
// folder that holds the palettes and the pictures, and nothing else; with
// `--sheet NAME.json` where a sprite sheet's JSON is among them.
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
// Requests: {id, kind: 'ready'}, {id, kind: 'names', names}, {id, kind:
// 'pack', bundles: [Blob], names: [name], places: Float64Array (of each
// file its bundle, where it starts there and its size), low, high: File or
// null, name, nearest}, {id, kind: 'picture', name} and {id, kind:
// 'firstPicture', zip: File}; each gets one answer {id, ...}, or {id,
// error}; a pack also sends {id, progress: {step, done, count}} as it goes
// (tell()).

import { inflateSync } from '../formats/fflate.js';
import { isSheetFile } from '../formats/sheet.js';
import { zipEntries, zipPictures, ZipRefused } from '../formats/zip_reader.js';
import Bmp2spr from './bmp2spr.js';
import { BlobPart, failureFields, forgetWindow, pictureFields, readWhereHeld, removeFolder } from './worker_files.js';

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
  // What inflates a PNG picture's rows (src/png/inflate_fflate.cpp).
  inflateSync,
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
  limits = JSON.parse(module.ccall('ReadLimits', 'string', [], []));
  readWhereHeld(module, pictureRead);
});

// The most bytes that the tool reads of a picture, of a sheet's picture and
// of a sheet's JSON, as its module gives them.
let limits = null;

// The most bytes that the tool reads of the file to pack `name`, 0 for a
// name that it takes neither for a picture nor for a sheet's file.
function readLimitOf(name) {
  if (pictureFields(tool, name) !== null) return limits.picture;
  if (!isSheetFile(name)) return 0;
  return /\.json$/i.test(name) ? limits.sheetJson : limits.sheetPicture;
}

const text = (bytes) => new TextDecoder().decode(Uint8Array.from(bytes));

// The names of the entries not taken from a zip, as the page lists them:
// all of a few, the first of many and how many more.
const FEW_LEFT = 10;
function leftWords(left) {
  const more = left.length - FEW_LEFT;
  return left.slice(0, FEW_LEFT).join(', ') + (more > 0 ? `, and ${more.toLocaleString('en')} more` : '');
}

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

// The pictures of the files given, by name: each picture as it is, each
// .zip's entries named like pictures as the zip they are in, to be read
// from it (zipPictures); a later picture of a name takes the place of an
// earlier one. Returns {pictures: Map name -> BlobPart or zip, taken:
// [words], refused} where `refused` names a zip that could not be read,
// and why.
async function picturesOf(files) {
  const pictures = new Map();
  const taken = [];
  for (const file of files) {
    if (/\.zip$/i.test(file.name)) {
      let zip;
      try {
        const archive = file.part.slice(0, file.part.size);
        zip = { ...(await zipEntries(archive, readLimitOf)), name: file.name };
      } catch (error) {
        if (!(error instanceof ZipRefused)) throw error;
        return { refused: zipRefusal(file.name, error) };
      }
      for (const entry of zip.taken) pictures.set(entry.name, zip);
      taken.push(`${file.name}: ${zip.taken.length} picture${zip.taken.length === 1 ? '' : 's'}` +
        (zip.left.length ? `; not used, as not pictures at the top of the zip: ${leftWords(zip.left)}` : ''));
    } else {
      pictures.set(file.name, file.part);
    }
  }
  return { pictures, taken };
}

const zipRefusal = (name, error) => `The zip ${name} was not read: ${error.message}.`;

// The pictures of the zips in `pictures` read out of them, each zip's
// entries that no later file took the place of; a refusal's words, or null.
async function readZips(pictures) {
  const zips = new Set([...pictures.values()].filter((source) => !(source instanceof BlobPart)));
  for (const zip of zips) {
    try {
      const read = await zipPictures({ ...zip, taken: zip.taken.filter((entry) => pictures.get(entry.name) === zip) }, (done, count) =>
        tell('zip', done, count),
      );
      for (const { name, blob, at, size } of read) pictures.set(name, new BlobPart(blob, at, size));
    } catch (error) {
      if (!(error instanceof ZipRefused)) throw error;
      return zipRefusal(zip.name, error);
    }
  }
  return null;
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
// {code, report, failure, stderr, taken, paletteNames, sprite}: the tool's
// exit code, its report and its failure as fields (failureFields), what it
// wrote on standard error, what was taken from each zip, the palettes'
// names as given to the tool, and the new sprite file, a Blob.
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
  const given = { low, high, paletteNames, name, nearest, taken };

  if ([...pictures.values()].some((source) => !(source instanceof BlobPart))) {
    // The tool counts the pictures by their names, and refuses too many or
    // one missing, before it reads any: so it is given empty pictures first,
    // and a zip's are read out of it only once it has got past their names.
    const counted = run(new Map([...pictures.keys()].map((picture) => [picture, EMPTY])), given);
    if (COUNTED.test(counted.report)) return counted;
    const unread = await readZips(pictures);
    if (unread) return { refused: unread };
  }
  return run(pictures, given);
}

const EMPTY = new Blob([]);
// The failures that the tool tells from the pictures' names alone.
const COUNTED = /^Exception (ETooManyPictures|EMissingPicture) /;

// The tool run in a fresh folder on `pictures` (Map name -> BlobPart, or
// EMPTY) and the palettes: its answer as pack() gives it.
function run(pictures, { low, high, paletteNames, name, nearest, taken }) {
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
    // The pictures counted as the tool reads them, the empty ones of a run
    // on the names alone not among them.
    Object.assign(running, { pictures: new Set([...pictures.values()].filter((part) => part instanceof BlobPart)), done: 0, told: -Infinity });
    const sheet = [...pictures.keys()].find((file) => /\.json$/i.test(file));
    const code = tool.callMain([...(nearest ? ['--nearest'] : []), ...(sheet ? ['--sheet', sheet] : []), name, paletteNames.low, paletteNames.high]);
    const sprite = code === 0 ? tool.blobOf(name, 'application/octet-stream') : null;
    // On a failure, the pictures as the tool was given them, one of which
    // the page may ask for to show.
    failedPictures = code === 0 ? new Map() : pictures;
    return { code, report: text(output.stdout), failure: failureFields(tool), stderr: text(output.stderr), taken, paletteNames, sprite };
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

// What the tool reads in the name of the picture that names the sprite file
// of a zip's pictures (pictureFields): frame 0's, or else its first
// picture's; null for a zip with none, or one that cannot be read.
async function firstPicture({ zip }) {
  try {
    const { taken } = await zipEntries(zip, readLimitOf);
    const named = taken.map((entry) => pictureFields(tool, entry.name)).filter(Boolean);
    return { picture: named.find((picture) => picture.frame === 0) ?? named[0] ?? null };
  } catch (error) {
    if (!(error instanceof ZipRefused)) throw error;
    return { picture: null };
  }
}

// What the page asks of the tool's rules before a pack: a palette file's
// size and the pictures' extensions, and what each name says as a
// picture's name (pictureFields).
const KINDS = {
  ready: () => ({
    paletteSize: tool.ccall('PaletteFileBytes', 'number', [], []),
    pictureExtensions: JSON.parse(tool.ccall('PictureExtensionList', 'string', [], [])),
  }),
  names: ({ names }) => ({ pictures: names.map((name) => pictureFields(tool, name)) }),
  pack,
  picture,
  firstPicture,
};

onmessage = async ({ data }) => {
  try {
    await ready;
    const answer = await KINDS[data.kind](data);
    postMessage({ id: data.id, ...answer });
  } catch (error) {
    postMessage({ id: data.id, error: String(error) });
  }
};
