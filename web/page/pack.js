// The page's section that packs pictures back into a sprite file: takes
// the pictures (NAME_0.bmp or .png ... or the page's zip), or a sprite
// sheet with its JSON (NAME_sheet.json, or a zip of them), and the two
// palettes,
// has bmp2spr run on them in its worker (pack_worker.js), and offers the
// sprite file it writes, or shows its report; a color in neither palette
// is shown on its picture.

import { isSheetFile } from '../formats/sheet.js';
import { failurePart } from './failures.js';
import { offer } from './offer.js';
import { placeFiles, ROLE_WORDS } from './roles.js';
import { WorkerRequests } from './worker_requests.js';

const $ = (id) => document.getElementById(id);

// The pictures chosen, with the number of each one's frame (pictureFields;
// none for a zip or a sheet's file), by which they are sent in the order
// the tool reads them.
const chosen = { pictures: [], frames: [], low: null, high: null };
// Started as the page loads, so that its module is ready by the first pack;
// it gives the tool's rules that the page applies: {paletteSize,
// pictureExtensions}, which the chooser offers with a sheet's JSON and
// the zip.
const packer = new WorkerRequests(new URL('../workers/pack_worker.js', import.meta.url));
const rules = packer.ask({ kind: 'ready' });
rules.then(({ pictureExtensions }) => {
  $('pack-pictures').accept = [...pictureExtensions, '.json', '.zip'].join(',');
}, () => {});

const isZip = (file) => /\.zip$/i.test(file.name);

// The sprite file that the pictures are of: NAME.spr for NAME_0.bmp or
// for the sheet NAME_sheet.json, or for the zip of them, whatever the zip is named (the browser saves a
// second one as "NAME (1).zip"), as the pictures in it are named. `named`:
// what the tool reads in each file's name as a picture's (pictureFields),
// null for none. Until the pack worker has read a zip's names, the zip's
// own name stands.
function spriteNameOf(files, named) {
  const picture = named.find(Boolean);
  if (picture) return { name: `${picture.stem}.spr`, zip: null };
  const sheet = files.map((file) => /^(.*?)(_sheet)?\.json$/i.exec(file.name)).find(Boolean);
  if (sheet) return { name: `${sheet[1]}.spr`, zip: null };
  const zip = files.find(isZip);
  return { name: zip ? zip.name.replace(/\.zip$/i, '.spr') : '', zip };
}

// The sprite file's name put in its field, once known; a pack waits for it.
let naming = Promise.resolve();

function nameSpriteFile(files, named) {
  const { name, zip } = spriteNameOf(files, named);
  $('pack-name').value = name;
  if (!zip) return;
  naming = packer.ask({ kind: 'firstPicture', zip }).then(
    ({ picture }) => {
      // Unless it was changed meanwhile.
      if (picture && $('pack-name').value === name) $('pack-name').value = `${picture.stem}.spr`;
    },
    () => {},
  );
}

const plural = (count, word) => `${count} ${word}${count === 1 ? '' : 's'}`;

// The pictures go to the worker read, in Blobs of many each: Chromium's
// main thread takes a quarter of a millisecond for each File it sends, puts
// in a Blob or is asked the size of (4.3 s for 20,000), as it asks the
// system for the file's size then, where reading a few batches at once
// costs it a tenth of that and lets it go on between them (batches of 256
// gave tasks of 100 ms, of 32 none over 50); and a Blob of their bytes is
// read a window at a time in the worker (worker_files.js), where each File
// would cost as much again. A zip goes as it is.
const BATCH = 32;
const READING = 8;

// The files as the worker takes them: {bundles, names, places}, places
// holding of each file its bundle, where it starts in it and its size, its
// bundle -1 where the browser would not read it. The pictures lie in the
// bundles by `frames`, the order in which the tool reads them.
async function bundled(files, frames, going, onRead) {
  const numbers = frames.map((frame) => frame ?? Infinity);
  const order = files.map((_, k) => k).sort((a, b) => numbers[a] - numbers[b] || a - b);
  const batches = [];
  for (const k of order) {
    if (isZip(files[k])) batches.push({ zip: k });
    else if (batches.at(-1)?.files?.length < BATCH) batches.at(-1).files.push(k);
    else batches.push({ files: [k] });
  }
  // A few batches read at once, as the browser reads files side by side.
  let next = 0;
  let done = 0;
  const reader = async () => {
    while (next < batches.length && going()) {
      const batch = batches[next++];
      if (!batch.files) continue;
      const read = await Promise.all(batch.files.map((k) => files[k].arrayBuffer().catch(() => null)));
      batch.sizes = read.map((bytes) => bytes?.byteLength);
      batch.blob = new Blob(read.filter(Boolean));
      onRead((done += batch.files.length), files.length);
    }
  };
  await Promise.all(Array.from({ length: READING }, reader));
  const bundles = [];
  const places = new Float64Array(3 * files.length);
  for (const batch of batches) {
    if (batch.zip !== undefined) {
      places.set([bundles.length, 0, -1], 3 * batch.zip);
      bundles.push(files[batch.zip]);
      continue;
    }
    if (!batch.blob) continue; // not read, as cancelled
    let at = 0;
    batch.files.forEach((k, n) => {
      const size = batch.sizes[n];
      places.set(size === undefined ? [-1, 0, 0] : [bundles.length, at, size], 3 * k);
      at += size ?? 0;
    });
    bundles.push(batch.blob);
  }
  return { bundles, names: files.map((file) => file.name), places };
}

// The files taken so far (chosen here, or dropped and sent here by
// page.js), in turn, each once the tool has said which of
// them are pictures; a pack waits for them.
let taking = Promise.resolve();

export function takePackFiles(files) {
  taking = taking
    .then(() => placeTaken(files))
    .catch((error) => {
      packer.restart();
      say(`The tool stopped in the page (${error.message}).`);
    });
}

// Pictures, as the tool names them, a sheet's files and zips replace those chosen before;
// palettes take their slots by the page's rule.
async function placeTaken(files) {
  const { paletteSize } = await rules;
  const { pictures: named } = await packer.ask({ kind: 'names', names: files.map((file) => file.name) });
  const taken = files.map((_, k) => k).filter((k) => named[k] || isZip(files[k]) || isSheetFile(files[k].name));
  const pictures = taken.map((k) => files[k]);
  const palettes = files.filter((file) => !pictures.includes(file));
  if (pictures.length) {
    chosen.pictures = pictures;
    chosen.frames = taken.map((k) => named[k]?.frame);
    nameSpriteFile(pictures, named.filter(Boolean));
  }
  const { placed, unused } = placeFiles(palettes, paletteSize, new Set(['sprite', ...['low', 'high'].filter((role) => chosen[role])]));
  for (const { file, role } of placed) if (role !== 'sprite') chosen[role] = file;
  const words = placed.map(({ file, role, why }) =>
    role === 'sprite' ? `${file.name}: not used, neither a picture, a zip nor a palette.` : `${file.name}: the ${ROLE_WORDS[role]}, by ${why}.`,
  );
  for (const { file, why } of unused) words.push(`${file.name}: not used, ${why}.`);
  $('pack-placed').textContent = words.join(' ');
  filesChanged();
}

function filesChanged() {
  const count = chosen.pictures.length;
  $('pack-pictures-name').textContent = count ? (count === 1 ? chosen.pictures[0].name : `${plural(count, 'file')}, ${chosen.pictures[0].name} …`) : '';
  for (const role of ['low', 'high']) $(`pack-${role}-name`).textContent = chosen[role] ? chosen[role].name : '';
}

// What the failure was about, in plain words, naming the file: `failure`
// the report's kind and parts (failures.js).
function sentenceOf(failure, paletteNames) {
  const kind = failure?.kind;
  const name = failurePart(failure, 'NAME');
  if (kind === 'EFOpenError') {
    const role = ['low', 'high'].find((r) => paletteNames[r] === name);
    if (role && !name) return `No ${ROLE_WORDS[role]} was given, so the tool had no file to open for it.`;
    if (role) return `The tool could not open the ${ROLE_WORDS[role]} ${name}.`;
    return `The tool could not open ${name}.`;
  }
  if (kind === 'EReadError')
    return 'The tool could not read one of the pictures or palettes. If a file was changed since it was chosen, choose it again.';
  if (kind === 'EOutOfMemory') return 'The tool ran out of memory.';
  if (kind === 'EMissingPicture')
    return `The picture ${name} is missing: every picture from _0 up to the last must be given.`;
  if (kind === 'ETooManyPictures') return `${name} is numbered past the last frame that a sprite file holds, 65534.`;
  if (kind === 'EMixedPictures')
    return `The pictures are of two forms, BMP and PNG (${name} among them): save every frame in one form.`;
  if (kind === 'EPictureFormatError') return `The tool could not read the picture ${name}.`;
  if (kind === 'EPictureSizeError') return `The picture ${name} is not of the size that the sprite file takes.`;
  if (kind === 'ESheetError')
    return `The tool could not take the sprite sheet ${name}: its JSON does not lay out the frames of one sprite file, as the report says.`;
  if (kind === 'EPictureColorError') return `The picture ${name} has a color that is in neither palette.`;
  return 'The tool failed.';
}

// A color in neither palette, on its picture: the picture at a zoom, the
// pixel ringed, its x, y and color named as the report names them.
async function showStray(failure) {
  if (failure?.kind !== 'EPictureColorError') return;
  const [color, x, y, name] = ['RRGGBB', 'X', 'Y', 'NAME'].map((part) => failurePart(failure, part));
  const words = `${name}: the pixel at x ${x}, y ${y} is #${color}, a color in neither palette.`;
  $('pack-stray-words').textContent = words;
  const canvas = $('pack-stray-picture');
  canvas.setAttribute('aria-label', words);
  canvas.dataset.x = x;
  canvas.dataset.y = y;
  let image;
  try {
    image = await createImageBitmap((await packer.ask({ kind: 'picture', name })).blob);
  } catch {
    // The browser's decoder takes fewer forms than the tool's, and a pack
    // started since has the worker forget the pictures: the words stand
    // alone.
    $('pack-stray').hidden = false;
    canvas.hidden = true;
    return;
  }
  const zoom = Math.max(1, Math.min(8, Math.floor(512 / Math.max(image.width, image.height))));
  canvas.width = image.width * zoom;
  canvas.height = image.height * zoom;
  canvas.dataset.zoom = zoom;
  const context = canvas.getContext('2d');
  context.imageSmoothingEnabled = false;
  context.drawImage(image, 0, 0, canvas.width, canvas.height);
  // A ring of two colors around the pixel, seen on any picture.
  const [left, top] = [Number(x) * zoom, Number(y) * zoom];
  for (const [width, ring] of [[3, '#000'], [1, '#fff']]) {
    context.lineWidth = width;
    context.strokeStyle = ring;
    context.strokeRect(left - 2.5, top - 2.5, zoom + 5, zoom + 5);
  }
  canvas.hidden = false;
  $('pack-stray').hidden = false;
}

function say(words) {
  $('pack-status').textContent = words;
}

let packing = 0; // the number of the last pack asked for
const STEPS = { files: 'Reading the files:', zip: 'Taking the pictures out of the zip:', pack: 'Packing the pictures:' };

async function pack() {
  // Numbered at once, so that Cancel pressed while the files are still
  // being taken ends it too.
  const ticket = ++packing;
  await taking;
  await naming;
  if (ticket !== packing) return;
  const name = $('pack-name').value.trim();
  $('pack-failure').hidden = true;
  $('pack-stray').hidden = true;
  $('pack-taken').replaceChildren();
  if (!chosen.pictures.length)
    return say('Choose the pictures first: NAME_0.bmp, NAME_1.bmp, … (or .png) or a sprite sheet with its JSON, or the zip of them.');
  if (!name || /[/\\]/.test(name) || name === '.' || name === '..') return say('Give the sprite file a name, such as hero.spr.');
  document.body.dataset.pack = 'packing';
  say(`Packing ${name}…`);
  const timer = setTimeout(() => {
    $('pack-progress').hidden = false;
  }, 1000);
  // How far it is, on the status line: the files read, a zip's pictures
  // taken out, the pictures that the tool has read.
  const show = (step) => (done, count) => {
    if (ticket === packing) say(`${STEPS[step]} ${done.toLocaleString('en')} of ${count.toLocaleString('en')}…`);
  };
  let result;
  try {
    const files = await bundled(chosen.pictures, chosen.frames, () => ticket === packing, show('files'));
    if (ticket !== packing) return;
    const request = { kind: 'pack', ...files, low: chosen.low, high: chosen.high, name, nearest: $('pack-nearest').checked };
    result = await packer.send(request, ({ step, done, count }) => show(step)(done, count)).answer;
  } catch (error) {
    if (ticket !== packing) return;
    result = { refused: `The tool stopped in the page (${error.message}).` };
    packer.restart();
  } finally {
    clearTimeout(timer);
    if (ticket === packing) $('pack-progress').hidden = true;
  }
  if (ticket !== packing) return;
  $('pack-taken').replaceChildren(
    ...(result.taken ?? []).map((words) => Object.assign(document.createElement('li'), { textContent: words })),
  );
  if (result.refused) {
    say(result.refused);
    document.body.dataset.pack = 'failed';
    return;
  }
  const nearest = result.stderr.split('\n').find((line) => line.startsWith('bmp2spr: nearest')) ?? '';
  const counts = / given to (\d+) pixels? in (\d+) of (\d+) pictures?/.exec(nearest);
  const changed = counts ? ` Nearest colors were given to ${plural(Number(counts[1]), 'pixel')} in ${counts[2]} of ${plural(Number(counts[3]), 'picture')}.` : '';
  $('pack-nearest-line').textContent = nearest;
  if (result.code !== 0) {
    say('');
    $('pack-failure-words').textContent = sentenceOf(result.failure, result.paletteNames);
    $('pack-failure-report').textContent = result.report;
    $('pack-failure').hidden = false;
    await showStray(result.failure);
    document.body.dataset.pack = 'failed';
    return;
  }
  offer(name, result.sprite);
  say(`${name}: ${result.sprite.size} bytes, packed and offered for download.${changed}`);
  document.body.dataset.pack = 'packed';
}

$('pack-pictures').addEventListener('change', (event) => {
  const files = [...event.target.files];
  event.target.value = '';
  takePackFiles(files);
});
for (const role of ['low', 'high'])
  $(`pack-${role}`).addEventListener('change', (event) => {
    if (event.target.files.length) chosen[role] = event.target.files[0];
    event.target.value = '';
    // What was said of the files taken before no longer holds for this slot.
    $('pack-placed').textContent = '';
    filesChanged();
  });
$('pack-start').addEventListener('click', pack);
$('pack-cancel').addEventListener('click', () => {
  packing++;
  packer.restart();
  $('pack-progress').hidden = true;
  say('Packing was cancelled.');
  document.body.dataset.pack = 'cancelled';
});
