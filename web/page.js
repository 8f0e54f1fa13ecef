// The page: takes the three files, runs the tool on them, and shows, plays
// and hands out the pictures it wrote, or its report of what went wrong.

import { FrameGrid } from './grid.js';
import { drawPicture } from './pictures.js';
import { startTool, runTool } from './tool.js';
import { fitsInZip, makeZip } from './zip.js';

const $ = (id) => document.getElementById(id);
const ROLES = ['sprite', 'low', 'high'];
const ROLE_WORDS = { sprite: 'sprite file', low: 'low palette', high: 'high palette' };
// The order in which the tool opens its files, and so the first it names.
const OPENING_ORDER = ['low', 'high', 'sprite'];

const chosen = { sprite: null, low: null, high: null }; // File objects
let opened = null; // the last run: {frames, width, height, stem}
let current = 0;
let player = null;

const grid = new FrameGrid($('grid'), $('grid-space'), (frame) => showFrame(frame));

function setState(state) {
  document.body.dataset.state = state;
}

function zoom() {
  return Number($('zoom').value);
}

function seeThrough() {
  return document.querySelector('input[name="background"]:checked').value === 'checkerboard';
}

// A palette is told by LOW or HIGH in its name. Files whose names tell
// nothing take the places that the others left, the sprite file's first.
function takeFiles(files) {
  const untold = [];
  const filled = new Set();
  for (const file of files) {
    const role = /high/i.test(file.name) ? 'high' : /low/i.test(file.name) ? 'low' : null;
    if (role) {
      chosen[role] = file;
      filled.add(role);
    } else untold.push(file);
  }
  for (const file of untold) {
    const role = ROLES.find((r) => !filled.has(r)) ?? 'sprite';
    chosen[role] = file;
    filled.add(role);
  }
  filesChanged();
}

function filesChanged() {
  for (const role of ROLES) $(`${role}-name`).textContent = chosen[role] ? chosen[role].name : '';
  if (ROLES.every((role) => chosen[role])) open();
  else {
    const missing = ROLES.filter((role) => !chosen[role]).map((role) => `the ${ROLE_WORDS[role]}`);
    $('status').textContent = `Still to choose: ${missing.join(' and ')}.`;
  }
}

// The bytes of a chosen file, or null if the browser cannot read it (a
// folder that was dropped, a file gone since it was chosen).
async function bytesOf(file) {
  try {
    return new Uint8Array(await file.arrayBuffer());
  } catch {
    return null;
  }
}

async function open() {
  stopPlaying();
  setState('opening');
  $('status').textContent = 'Opening…';
  $('failure').hidden = true;
  const started = performance.now();
  const files = {};
  for (const role of ROLES)
    files[role] = chosen[role] ? { name: chosen[role].name, bytes: await bytesOf(chosen[role]) } : null;
  let result;
  try {
    result = runTool(files);
  } catch (error) {
    $('status').textContent = `The tool stopped in the page (${error}); reload the page to go on.`;
    setState('broken');
    return;
  }
  const stem = result.frames.length ? result.frames[0].name.replace(/_0\.bmp$/, '') : '';
  opened = { frames: result.frames, width: result.width, height: result.height, stem };
  $('viewer').hidden = result.frames.length === 0;
  $('grid').classList.toggle('checkerboard', seeThrough());
  grid.show(result.frames, result.width, result.height, zoom(), seeThrough());
  if (result.frames.length) showFrame(0);
  const elapsed = Math.round(performance.now() - started);
  document.body.dataset.openMs = elapsed;
  const count = result.frames.length;
  const size = `${result.width} × ${result.height}`;
  if (result.code === 0) {
    $('status').textContent = `${files.sprite.name}: ${count} frame${count === 1 ? '' : 's'} of ${size}, opened in ${elapsed} ms.`;
    setState('opened');
  } else {
    showFailure(result.report, files, count);
    $('status').textContent = count ? `${count} picture${count === 1 ? '' : 's'} written before the failure.` : '';
    setState('failed');
  }
}

// The message as the report prints it, with a closing "." unless it has one.
function reported(message) {
  return message.endsWith('.') ? message : `${message}.`;
}

function showFailure(report, files, written) {
  const [, kind] = /^Exception (\S+) /.exec(report) ?? [];
  const message = report.split('\n')[1]?.replace(/\r$/, '') ?? '';
  let words;
  if (kind === 'EFOpenError') {
    const role = OPENING_ORDER.find((r) => reported(`Cannot open file ${files[r] ? files[r].name : ''}`) === message);
    const file = role && files[role];
    if (!role) words = `The tool could not open a file: ${message}`;
    else if (!file) words = `No ${ROLE_WORDS[role]} was given, so the tool had no file to open for it.`;
    else if (!file.bytes) words = `The browser could not read the ${ROLE_WORDS[role]} ${file.name}, so the tool could not open it.`;
    else words = `The tool could not open the ${ROLE_WORDS[role]} ${file.name}.`;
  } else if (kind === 'EFCreateError') {
    words = `The tool could not create the picture ${message.replace(/^Cannot create file /, '').replace(/\.$/, '')}.`;
  } else if (kind === 'EReadError') {
    words = 'The tool could not read one of the files.';
  } else if (kind === 'EWriteError') {
    words = 'The tool could not write a picture whole: the page ran out of room for the pictures.';
  } else if (kind === 'EOutOfMemory') {
    words = 'The tool ran out of memory.';
  } else {
    words = 'The tool failed.';
  }
  if (written) words += ' The pictures written before the failure are shown below.';
  $('failure-words').textContent = words;
  $('failure-report').textContent = report;
  $('failure').hidden = false;
}

function showFrame(frame) {
  if (!opened || !opened.frames.length) return;
  current = frame;
  const entry = opened.frames[frame];
  const canvas = $('current-picture');
  drawPicture(canvas, entry.bytes, opened.width, opened.height, seeThrough());
  canvas.style.width = `${opened.width * zoom()}px`;
  canvas.style.height = `${opened.height * zoom()}px`;
  $('current').classList.toggle('checkerboard', seeThrough());
  $('current-title').textContent = `Frame ${frame} of ${opened.frames.length}: ${entry.name}`;
  $('current-block').textContent =
    `Block at ${entry.left}, ${entry.top}, ${entry.columns} × ${entry.rows} pixels, from byte ${entry.offset} of the file.`;
  $('download-one').textContent = `Download ${entry.name}`;
  grid.select(frame);
  grid.reveal(frame);
}

function step(by) {
  if (opened && opened.frames.length) showFrame((current + by + opened.frames.length) % opened.frames.length);
}

function stopPlaying() {
  clearInterval(player);
  player = null;
  $('play').textContent = 'Play';
}

function startPlaying() {
  clearInterval(player);
  const speed = Math.min(60, Math.max(1, Number($('speed').value) || 8));
  player = setInterval(() => step(1), 1000 / speed);
  $('play').textContent = 'Pause';
}

function offer(name, blob) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
}

function restyle() {
  if (!opened) return;
  grid.restyle(zoom(), seeThrough());
  $('grid').classList.toggle('checkerboard', seeThrough());
  showFrame(current);
}

for (const role of ROLES) {
  $(`${role}-file`).addEventListener('change', (event) => {
    if (event.target.files.length) chosen[role] = event.target.files[0];
    filesChanged();
  });
}
$('any-files').addEventListener('change', (event) => takeFiles([...event.target.files]));
$('swap').addEventListener('click', () => {
  [chosen.low, chosen.high] = [chosen.high, chosen.low];
  filesChanged();
});
$('open').addEventListener('click', open);
$('zoom').addEventListener('change', restyle);
for (const radio of document.querySelectorAll('input[name="background"]')) radio.addEventListener('change', restyle);
$('play').addEventListener('click', () => (player ? stopPlaying() : startPlaying()));
$('speed').addEventListener('change', () => player && startPlaying());
$('previous').addEventListener('click', () => step(-1));
$('next').addEventListener('click', () => step(1));
$('download-one').addEventListener('click', () => {
  const entry = opened.frames[current];
  offer(entry.name, new Blob([entry.bytes], { type: 'image/bmp' }));
});
$('download-all').addEventListener('click', () => {
  if (!fitsInZip(opened.frames)) {
    $('status').textContent = 'These pictures are too many or too large for one zip file.';
    return;
  }
  offer(`${opened.stem}.zip`, makeZip(opened.frames));
});
$('grid').addEventListener('keydown', (event) => {
  if (event.key === 'ArrowRight') step(1);
  else if (event.key === 'ArrowLeft') step(-1);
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
  if (event.dataTransfer.files.length) takeFiles([...event.dataTransfer.files]);
});

setState('loading');
startTool().then(
  () => {
    $('status').textContent = 'Choose or drop a sprite file and its two palettes.';
    setState('ready');
  },
  (error) => {
    $('status').textContent = `The tool could not be loaded (${error}). Open this page from a web server: see the README.`;
    setState('broken');
  },
);
