// The page's side of the exports that other tools read (export_jobs.js in
// the worker): a frame as PNG beside its BMP, and the animation as GIF and
// as APNG and the sprite sheet with its JSON, each of every frame, with its
// progress and Cancel as the zip has. One export of every frame at a time:
// a new one, the zip or an open ends the one before.

import { exportPictures, framePng } from './tool.js';

const $ = (id) => document.getElementById(id);

// Each export of every frame: its button, and its file's name from the
// sprite file's, as the tool names the pictures.
const EXPORTS = [
  { button: 'download-gif', kind: 'gif', name: (stem) => `${stem}.gif` },
  { button: 'download-apng', kind: 'apng', name: (stem) => `${stem}_animated.png` },
  { button: 'download-sheet', kind: 'sheet', name: (stem) => `${stem}_sheet.png` },
];

let running = null; // the export being made: {cancel}

export function stopExports() {
  running?.cancel();
  running = null;
}

// The worker's message without the kind of error it was.
const reason = (error) => error.message.replace(/^Error: /, '');

// `page`: {opened(), current(), speed(), progress(words, onCancel),
// offer(name, blob), stopOthers()}, of page.js.
export function setUpExports(page) {
  $('download-png').addEventListener('click', async () => {
    if (!page.opened()) return;
    const { width, height } = page.opened();
    try {
      const { name, blob } = await framePng(page.current(), width, height);
      page.offer(name, blob);
    } catch (error) {
      $('status').textContent = `${$('download-png').textContent.replace(/^Download /, '')} could not be made (${reason(error)}).`;
    }
  });
  for (const { button, kind, name } of EXPORTS)
    $(button).addEventListener('click', () => page.opened() && make(page, kind, name(page.opened().stem)));
}

async function make(page, kind, name) {
  page.stopOthers();
  stopExports();
  const { frames, width, height } = page.opened();
  const count = frames.length;
  const json = name.replace(/\.png$/, '.json');
  const job = exportPictures(kind, { count, width, height, speed: page.speed(), image: name }, (part) =>
    shown.say(`Making ${name}: ${Math.floor(100 * part)} % of ${count} frames…`),
  );
  running = job;
  const shown = page.progress(`Making ${name}…`, () => {
    stopExports();
    shown.done();
    $('status').textContent = `${name} was cancelled.`;
  });
  $('status').textContent = `Making ${name}…`;
  let made;
  try {
    made = await job.answer;
  } catch (error) {
    made = { error };
  }
  shown.done();
  if (running !== job) return;
  running = null;
  if (made.error) {
    $('status').textContent = `${name} could not be made (${reason(made.error)}).`;
    return;
  }
  if (made.cancelled) return;
  page.offer(name, made.blob);
  const frameWords = `${count} frame${count === 1 ? '' : 's'}`;
  if (made.json) {
    page.offer(json, made.json);
    const { columns, rows, width: sheetWidth, height: sheetHeight } = made.layout;
    $('status').textContent = `${name} and ${json}: ${frameWords} in ${columns} × ${rows}, ${sheetWidth} × ${sheetHeight} pixels.`;
  } else $('status').textContent = `${name}: ${frameWords} at ${page.speed()} a second, ${made.blob.size} bytes.`;
}
