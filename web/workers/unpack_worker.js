// The worker in which spr2bmp runs, the tool's own program built to
// WebAssembly, over its in-memory file system, so that the page stays
// responsive whatever a sprite file holds. It opens the three files as the
// run does before its first picture, then writes the picture of a frame
// when the page asks for it, with the run's own step, and reads it back
// byte for byte; the zip is made the same way, one picture at a time.
//
// The palettes are copied in, as they are small and a picture named like
// one overwrites it, as on the command line. The sprite file is not: it is
// read where the browser holds it, a buffer at a time as the run reads, so
// that its first frames do not wait for a copy of the whole of it (98 MB
// for 1,500 frames of 255 x 255). That is for a file just chosen: one
// opened before may have been edited since, which Firefox reads but only up
// to the size it had when chosen, so it is copied in, read anew.
//
// Requests: {id, kind, ...}; each gets one answer {id, ...}, or {id,
// error}; a zip, and an export of every frame (export_jobs.js), also
// sends {id, progress} as it goes.

import { ZipWriter } from '../formats/zip.js';
import { EXPORTS } from './export_jobs.js';
import Spr2bmp from './spr2bmp.js';
import { failureFields, pictureFields, readWhereHeld, removeFolder } from './worker_files.js';

// The module's name in the report, as the executable's on the command line.
const PROGRAM = 'spr2bmp.wasm';
const ROLES = ['sprite', 'low', 'high'];

// The module, and the requests cancelled that have not yet stopped: the
// tests read both (page_session.mjs, browser.mjs).
export let tool = null;
export const cancelled = new Set();
const output = [];
let runs = 0;
let opened = null; // {folder, sprite}: the names of the last open that succeeded

const ready = Spr2bmp({
  thisProgram: PROGRAM,
  // Standard output byte by byte, as the report is raw bytes ended by CR LF.
  preRun: [(module) => module.FS.init(null, (byte) => byte !== null && output.push(byte), () => {})],
}).then((module) => {
  tool = module;
  readWhereHeld(module);
});

async function bytesOf(file) {
  try {
    return new Uint8Array(await file.arrayBuffer());
  } catch {
    return null;
  }
}

// Whether the browser reads the file; a byte of it tells, as Chromium
// checks the whole file for a change at any read.
async function readable(file) {
  try {
    await file.slice(0, 1).arrayBuffer();
    return true;
  } catch {
    return false;
  }
}

const sameBytes = (a, b) => a.length === b.length && a.every((byte, k) => byte === b[k]);

// The names the tool is given: each file's own; but where two files of
// different bytes share a name, as files from two folders may, the later
// one goes in a folder named after its role, so that neither overwrites the
// other. Files of one name and the same bytes are one file in two roles, as
// on the command line. Returns {names, same: [[role, later role]]}.
function toolNames(files, contents) {
  const names = {};
  const same = [];
  for (const [index, role] of ROLES.entries()) {
    names[role] = files[role] ? files[role].name : '';
    for (const earlier of ROLES.slice(0, index)) {
      if (!files[role] || !files[earlier] || files[earlier].name !== files[role].name) continue;
      if (contents[role] && contents[earlier] && sameBytes(contents[role], contents[earlier])) same.push([earlier, role]);
      else if (names[role] === files[role].name) names[role] = `${role}/${files[role].name}`;
    }
  }
  return { names, same };
}

// files: {sprite, low, high}, each {name, file} or null for a file not
// given, whose argument is then empty, as a name left out on the command
// line. A file the browser cannot read is named but not there. Returns
// {code, report, failure, names, same, sizes, directory, picture}: the
// failure as fields (failureFields), the names given to the tool, the
// directory as SpriteDirectory gives it, and frame 0's picture's name as
// pictureFields reads it.
async function open({ files }) {
  const FS = tool.FS;
  const contents = { sprite: null };
  const copied = files.sprite?.again ? ROLES : ['low', 'high'];
  for (const role of copied) contents[role] = files[role] ? await bytesOf(files[role].file) : null;
  const sprite = files.sprite && !files.sprite.again && (await readable(files.sprite.file)) ? files.sprite.file : null;
  // Its bytes only where a palette of its name and size may be the same file.
  if (sprite && ['low', 'high'].some((role) => files[role]?.name === files.sprite.name && contents[role]?.length === sprite.size))
    contents.sprite = await bytesOf(sprite);
  if (opened) {
    close(opened);
    opened = null;
  }
  const run = { folder: `/run${++runs}`, given: null };
  FS.mkdir(run.folder);
  FS.chdir(run.folder);
  const { names, same } = toolNames(files, contents);
  const sizes = {};
  for (const role of copied) {
    sizes[role] = contents[role] ? contents[role].length : null;
    if (!contents[role]) continue;
    const name = names[role];
    if (name.includes('/') && !FS.analyzePath(role).exists) FS.mkdir(role);
    FS.writeFile(name, contents[role]);
  }
  if (!copied.includes('sprite')) sizes.sprite = sprite ? sprite.size : null;
  // A palette of the same bytes under its name is already it.
  if (sprite && !FS.analyzePath(names.sprite).exists) {
    run.given = `/given${runs}`;
    FS.mkdir(run.given);
    FS.mount(FS.filesystems.WORKERFS, { blobs: [{ name: 'sprite', data: sprite }] }, run.given);
    FS.symlink(`${run.given}/sprite`, names.sprite);
  }
  output.length = 0;
  const code = tool.ccall('OpenFrames', 'number', ['string', 'string', 'string', 'string'], [PROGRAM, ...ROLES.map((role) => names[role])]);
  const report = new TextDecoder().decode(Uint8Array.from(output));
  if (code !== 0) {
    close(run);
    return { code, report, failure: failureFields(tool), names, same, sizes };
  }
  opened = { ...run, sprite: names.sprite };
  const at = tool.ccall('SpriteDirectory', 'number', ['string'], [names.sprite]);
  const directory = tool.HEAPU8.slice(at, at + tool.ccall('SpriteDirectorySize', 'number', [], []));
  const background = tool.ccall('Background', 'number', [], []);
  return { code, report, names, same, sizes, directory, background, picture: pictureFields(tool, pictureName(0)) };
}

// Removes a run's folder, and lets go of its sprite file.
function close({ folder, given }) {
  const FS = tool.FS;
  FS.chdir('/');
  removeFolder(tool.FS, folder);
  if (given) {
    FS.unmount(given);
    FS.rmdir(given);
  }
}

function pictureName(frame) {
  return tool.ccall('PictureName', 'string', ['string', 'number'], [opened.sprite, frame]);
}

// The picture of `frame` as the run writes it: {name, bytes}.
function picture(frame) {
  if (!opened || !tool.ccall('WriteFrame', 'boolean', ['number'], [frame]))
    throw new Error(`no picture of frame ${frame}`);
  const name = pictureName(frame);
  const bytes = tool.FS.readFile(name);
  tool.FS.unlink(name);
  return { name, bytes };
}

// The 256 colors of the palettes opened last as the run paints them:
// {bytes}, 4 a color as a picture holds it (blue, green, red, 0).
function colors() {
  if (!opened) throw new Error('no palettes open');
  const at = tool.ccall('PaintedColors', 'number', [], []);
  return { bytes: tool.HEAPU8.slice(at, at + 4 * 256) };
}

// The palette indices of a frame's block as the run reads them, row by row
// from the top: {bytes}.
function indices({ frame }) {
  if (!opened || !tool.ccall('ReadFrameIndices', 'boolean', ['string', 'number'], [opened.sprite, frame]))
    throw new Error(`no block of frame ${frame}`);
  const at = tool.ccall('FrameIndices', 'number', [], []);
  return { bytes: tool.HEAPU8.slice(at, at + tool.ccall('FrameIndicesSize', 'number', [], [])) };
}

// Hands the name and bytes of the picture of each frame, 0 to count - 1, to
// `take`, in turn, saying how far it is every tenth of a second. False if
// cancelled.
async function eachFrame(id, count, take) {
  let told = performance.now();
  for (let frame = 0; frame < count; frame++) {
    if (cancelled.delete(id)) return false;
    const { name, bytes } = picture(frame);
    await take(name, bytes, frame);
    if (performance.now() - told > 100) {
      told = performance.now();
      postMessage({ id, progress: frame / count });
      // What is awaited here settles without the worker taking its next
      // message (a deflate stream's writes, a GIF's frames at once, as
      // microtasks), so a Cancel would wait for the end: a turn of the event
      // loop lets it in.
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  }
  return true;
}

// The pictures of frames 0 to count - 1 as one zip, made as they are.
async function zip({ id, count }) {
  const writer = new ZipWriter();
  if (!(await eachFrame(id, count, (name, bytes) => writer.add(name, bytes)))) return { cancelled: true };
  return { blob: writer.finish() };
}

// What the exports are made from (export_jobs.js).
const frames = { picture, eachFrame, background: () => tool.ccall('Background', 'number', [], []) };
const exports = Object.fromEntries(Object.entries(EXPORTS).map(([kind, job]) => [kind, (request) => job(frames, request)]));

// The tool's rules that the page applies before a run: a palette file's
// size, and the order in which an open opens its files.
const rules = () => ({ paletteSize: tool.ccall('PaletteFileBytes', 'number', [], []), opening: JSON.parse(tool.ccall('OpeningOrder', 'string', [], [])) });

const KINDS = { ready: rules, open, picture: ({ frame }) => picture(frame), zip, colors, indices, ...exports };

onmessage = async ({ data }) => {
  if (data.kind === 'cancel') {
    cancelled.add(data.id);
    return;
  }
  try {
    await ready;
    const answer = await KINDS[data.kind](data);
    const transfer = answer.bytes ? [answer.bytes.buffer] : [];
    postMessage({ id: data.id, ...answer }, transfer);
  } catch (error) {
    postMessage({ id: data.id, error: String(error) });
  }
};
