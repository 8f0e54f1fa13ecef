// The page: takes the three files, has the tool open them, and shows, plays
// and hands out the pictures it writes, or its report of what went wrong.

import { directoryOf } from './directory.js';
import { setUpExports, stopExports } from './exports.js';
import { FrameGrid } from './grid.js';
import { PixelInspector } from './inspector.js';
import { drawPicture } from './pictures.js';
import { noticesOf } from './notices.js';
import { offer } from './offer.js';
import { drawOnion, frameBefore } from './onion.js';
import { keepForOffline } from './offline.js';
import { PaletteView } from './palette_view.js';
import { placeFiles, ROLE_WORDS, RULE } from './roles.js';
import { reportParts } from './reports.js';
import { frameIndices, framePicture, openFiles, paintedColors, restartTool, startTool } from './unpack.js';

const $ = (id) => document.getElementById(id);
const ROLES = ['sprite', 'low', 'high'];
// The order in which the tool opens its files, and so the first it names.
const OPENING_ORDER = ['low', 'high', 'sprite'];

const chosen = { sprite: null, low: null, high: null }; // File objects
const openedBefore = new WeakSet(); // the File objects given to an open already
let opened = null; // the files last opened: {frames, width, height, background, stem}
let current = 0;
let player = null;

const grid = new FrameGrid($('grid'), $('grid-space'), (frame) => showFrame(frame), framePicture);
const palette = new PaletteView($('low-colors'), $('high-colors'));
const inspector = new PixelInspector(
  { canvas: $('current-picture'), x: $('pixel-x'), y: $('pixel-y'), readout: $('pixel-info'), mark: $('pixel-mark') },
  frameIndices,
  (index) => palette.mark(index),
);

function setState(state) {
  document.body.dataset.state = state;
}

function zoom() {
  return Number($('zoom').value);
}

function seeThrough() {
  return document.querySelector('input[name="background"]:checked').value === 'checkerboard';
}

// The color drawn transparent: the tool's background on the checkerboard.
function clear() {
  return seeThrough() ? opened.background : null;
}

// Files dropped or chosen together, placed by the stated rule; a single
// file dropped on a slot goes in that slot. Says where each went and why.
function takeFiles(files, slot = null) {
  const { placed, unused } =
    slot && files.length === 1
      ? { placed: [{ file: files[0], role: slot, why: 'it was dropped there' }], unused: [] }
      : placeFiles(files, new Set(ROLES.filter((role) => chosen[role])));
  for (const { file, role } of placed) chosen[role] = file;
  $('placed').replaceChildren(
    ...placed.map(({ file, role, why }) => listItem(`${file.name}: the ${ROLE_WORDS[role]}, by ${why}.`)),
    ...unused.map(({ file, why }) => listItem(`${file.name}: not used, ${why}.`)),
  );
  filesChanged();
}

function listItem(text) {
  const item = document.createElement('li');
  item.textContent = text;
  return item;
}

function filesChanged() {
  for (const role of ROLES) {
    $(`${role}-name`).textContent = chosen[role] ? chosen[role].name : '';
    $(`${role}-move`).disabled = !chosen[role];
  }
  if (ROLES.every((role) => chosen[role])) open();
  else {
    const missing = ROLES.filter((role) => !chosen[role]).map((role) => `the ${ROLE_WORDS[role]}`);
    $('status').textContent = `Still to choose: ${missing.join(' and ')}.`;
  }
}

// Shows `words` with a Cancel button once `seconds` have passed, until
// done() is called.
function progress(words, onCancel) {
  const timer = setTimeout(() => {
    $('progress-words').textContent = words;
    $('progress').hidden = false;
  }, 1000);
  $('cancel').onclick = onCancel;
  return {
    say: (more) => {
      $('progress-words').textContent = more;
    },
    done: () => {
      clearTimeout(timer);
      $('progress').hidden = true;
    },
  };
}

let opening = 0; // the number of the last open asked for

async function open() {
  stopPlaying();
  stopExports();
  const ticket = ++opening;
  setState('opening');
  $('status').textContent = 'Opening…';
  $('failure').hidden = true;
  const started = performance.now();
  const files = {};
  for (const role of ROLES)
    files[role] = chosen[role] ? { name: chosen[role].name, file: chosen[role], again: openedBefore.has(chosen[role]) } : null;
  for (const role of ROLES) if (chosen[role]) openedBefore.add(chosen[role]);
  const shown = progress(`Opening ${files.sprite ? files.sprite.name : 'the files'}…`, () => {
    opening++;
    restartTool();
    shown.done();
    opened = null;
    $('viewer').hidden = true;
    $('status').textContent = 'Opening was cancelled.';
    setState('ready');
  });
  let result;
  try {
    result = await openFiles(files);
  } catch (error) {
    if (ticket !== opening) return;
    shown.done();
    $('status').textContent = `The tool stopped in the page (${error}); reload the page to go on.`;
    setState('broken');
    return;
  }
  if (ticket !== opening) return;
  shown.done();
  const { names, same, sizes } = result;
  const renamed = ROLES.filter((role) => files[role] && names[role] !== files[role].name).map(
    (role) =>
      `The ${ROLE_WORDS[ROLES.find((other) => files[other]?.name === files[role].name)]} and the ${ROLE_WORDS[role]} are two files named ${files[role].name}: the tool is given the ${ROLE_WORDS[role]} as ${names[role]}.`,
  );
  for (const role of ROLES) if (files[role]) files[role].name = names[role];
  const notices = [...renamed, ...noticesOf({ names, sizes, directory: result.directory ?? null, same })];
  $('notices').replaceChildren(...notices.map(listItem));
  $('notices').hidden = notices.length === 0;
  if (result.code !== 0) {
    opened = null;
    $('viewer').hidden = true;
    showFailure(result.report, files, result.sizes);
    $('status').textContent = '';
    setState('failed');
    return;
  }
  const frames = directoryOf(result.directory);
  const { width, height } = frames;
  opened = { frames, width, height, background: result.background, stem: result.stem };
  current = 0;
  $('viewer').hidden = frames.length === 0;
  $('grid').classList.toggle('checkerboard', seeThrough());
  grid.show(frames, width, height, zoom(), clear());
  if (frames.length) showFrame(0);
  showColors();
  const elapsed = Math.round(performance.now() - started);
  const count = frames.length;
  $('status').textContent = `${files.sprite.name}: ${count} frame${count === 1 ? '' : 's'} of ${width} × ${height}, opened in ${elapsed} ms.`;
  setState('opened');
}

// The palettes as the tool paints them, in the palette view and the
// inspector, once the tool gives them.
function showColors() {
  const shown = opened;
  palette.show(null);
  inspector.colors(null);
  paintedColors().then(
    ({ bytes }) => {
      if (opened !== shown) return;
      palette.show(bytes);
      inspector.colors(bytes);
    },
    () => {},
  );
}

// The message as the report prints it, with a closing "." unless it has one.
function reported(message) {
  return message.endsWith('.') ? message : `${message}.`;
}

// sizes: the size of each file as it was read, null for one the browser
// could not read.
function showFailure(report, files, sizes) {
  const { kind, message } = reportParts(report);
  let words;
  if (kind === 'EFOpenError') {
    const role = OPENING_ORDER.find((r) => reported(`Cannot open file ${files[r] ? files[r].name : ''}`) === message);
    const file = role && files[role];
    if (!role) words = `The tool could not open a file: ${message}`;
    else if (!file) words = `No ${ROLE_WORDS[role]} was given, so the tool had no file to open for it.`;
    else if (sizes[role] === null)
      words = `The browser could not read the ${ROLE_WORDS[role]} ${file.name}, so the tool could not open it. If the file was changed since it was chosen, choose it again.`;
    else words = `The tool could not open the ${ROLE_WORDS[role]} ${file.name}.`;
  } else if (kind === 'EReadError') {
    words = 'The tool could not read one of the files.';
  } else if (kind === 'EOutOfMemory') {
    words = 'The tool ran out of memory.';
  } else {
    words = 'The tool failed.';
  }
  $('failure-words').textContent = words;
  $('failure-report').textContent = report;
  $('failure').hidden = false;
}

// Shows a frame in the preview; its picture follows when the tool has
// written it, unless another frame is shown by then.
function showFrame(frame) {
  if (!opened || !opened.frames.length) return;
  current = frame;
  const entry = opened.frames.block(frame);
  const canvas = $('current-picture');
  // The size first, so that the preview keeps its place until the picture
  // comes.
  if (canvas.width !== opened.width || canvas.height !== opened.height) {
    canvas.width = opened.width;
    canvas.height = opened.height;
  }
  canvas.style.width = `${opened.width * zoom()}px`;
  $('current').classList.toggle('checkerboard', seeThrough());
  // The tool names every picture after the sprite file as frame 0's is.
  const name = `${opened.stem}_${frame}.bmp`;
  $('current-title').textContent = `Frame ${frame} of ${opened.frames.length}: ${name}`;
  $('current-block').textContent =
    `Block at ${entry.left}, ${entry.top}, ${entry.columns} × ${entry.rows} pixels, from byte ${entry.offset} of the file.`;
  $('download-one').textContent = `Download ${name}`;
  $('download-png').textContent = `Download ${opened.stem}_${frame}.png`;
  // Announced when stepped to, not while playing.
  $('announce').textContent = player ? '' : `Frame ${frame} of ${opened.frames.length}`;
  grid.select(frame);
  grid.reveal(frame);
  inspector.show(frame, entry, opened.width, opened.height);
  const shown = opened;
  const before = $('onion').checked ? frameBefore(frame, opened.frames.length) : null;
  Promise.all([framePicture(frame), before === null ? null : framePicture(before)]).then(
    ([{ bytes }, under]) => {
      if (opened !== shown || current !== frame) return;
      if (under) drawOnion(canvas, bytes, under.bytes, opened.width, opened.height, opened.background, clear());
      else drawPicture(canvas, bytes, opened.width, opened.height, clear());
    },
    () => {},
  );
}

function step(by) {
  if (opened && opened.frames.length) showFrame((current + by + opened.frames.length) % opened.frames.length);
}

function stopPlaying() {
  clearInterval(player);
  player = null;
  $('play').textContent = 'Play';
}

// Frames a second, as set.
function speed() {
  return Math.min(60, Math.max(1, Number($('speed').value) || 8));
}

function startPlaying() {
  clearInterval(player);
  player = setInterval(() => step(1), 1000 / speed());
  $('play').textContent = 'Pause';
}

function restyle() {
  if (!opened) return;
  grid.restyle(zoom(), clear());
  $('grid').classList.toggle('checkerboard', seeThrough());
  showFrame(current);
}

// A chooser is emptied once its files are taken, so that choosing the same
// file again, edited since, is a change too.
for (const role of ROLES) {
  $(`${role}-file`).addEventListener('change', (event) => {
    if (event.target.files.length) chosen[role] = event.target.files[0];
    event.target.value = '';
    filesChanged();
  });
  $(`${role}-move`).addEventListener('change', (event) => {
    const to = event.target.value;
    event.target.value = '';
    [chosen[role], chosen[to]] = [chosen[to], chosen[role]];
    filesChanged();
  });
}
$('any-files').addEventListener('change', (event) => {
  const files = [...event.target.files];
  event.target.value = '';
  takeFiles(files);
});
$('swap').addEventListener('click', () => {
  [chosen.low, chosen.high] = [chosen.high, chosen.low];
  filesChanged();
});
$('open').addEventListener('click', open);
$('zoom').addEventListener('change', restyle);
$('onion').addEventListener('change', restyle);
for (const radio of document.querySelectorAll('input[name="background"]')) radio.addEventListener('change', restyle);
$('play').addEventListener('click', () => (player ? stopPlaying() : startPlaying()));
$('speed').addEventListener('change', () => player && startPlaying());
$('previous').addEventListener('click', () => step(-1));
$('next').addEventListener('click', () => step(1));
$('download-one').addEventListener('click', async () => {
  const { name, bytes } = await framePicture(current);
  offer(name, new Blob([bytes], { type: 'image/bmp' }));
});
setUpExports({ opened: () => opened, current: () => current, speed, progress, offer });
// Keys on the grid and its cells: the arrows step, Home and End go to the
// first and the last frame, Space plays and pauses.
$('grid').addEventListener('keydown', (event) => {
  if (!opened || !opened.frames.length) return;
  if (event.key === 'ArrowRight' || event.key === 'ArrowDown') step(1);
  else if (event.key === 'ArrowLeft' || event.key === 'ArrowUp') step(-1);
  else if (event.key === 'Home') showFrame(0);
  else if (event.key === 'End') showFrame(opened.frames.length - 1);
  else if (event.key === ' ') player ? stopPlaying() : startPlaying();
  else if (event.key === 'Enter' && event.target.dataset.frame !== undefined) showFrame(Number(event.target.dataset.frame));
  else return;
  event.preventDefault();
});

// Dropping anywhere on the page.
let dragging = 0;
document.addEventListener('dragenter', (event) => {
  event.preventDefault();
  $('drop-hint').hidden = ++dragging <= 0;
});
document.addEventListener('dragleave', () => {
  $('drop-hint').hidden = --dragging <= 0;
});
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  dragging = 0;
  $('drop-hint').hidden = true;
  if (event.target.closest?.('#pack')) return; // pack.js takes them
  const slot = event.target.closest?.('.slot[data-role]')?.dataset.role ?? null;
  if (event.dataTransfer.files.length) takeFiles([...event.dataTransfer.files], slot);
});

setState('loading');
keepForOffline();
startTool().then(
  () => {
    $('status').textContent = 'Choose or drop a sprite file and its two palettes.';
    $('rule').textContent = RULE;
    setState('ready');
  },
  (error) => {
    $('status').textContent = `The tool could not be loaded (${error}). Open this page from a web server: see the README.`;
    setState('broken');
  },
);
