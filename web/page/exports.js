// The page's side of the files made of every frame, the zip of the
// pictures and the exports that other tools read (export_jobs.js in the
// worker): the animation as GIF and as APNG, and the sprite sheet with its
// JSON, each with its progress and Cancel; and a frame as PNG beside its
// BMP. One file of every frame at a time: a new one or an open ends the one
// before.

import { exportPictures, framePng } from './unpack.js';

const $ = (id) => document.getElementById(id);

// Each file of every frame: its button, its file's name from the sprite
// file's, as the tool names the pictures, and what it is made of.
const EXPORTS = [
  { button: 'download-all', kind: 'zip', name: (stem) => `${stem}.zip`, of: 'picture' },
  { button: 'download-gif', kind: 'gif', name: (stem) => `${stem}.gif` },
  { button: 'download-apng', kind: 'apng', name: (stem) => `${stem}_animated.png` },
  { button: 'download-sheet', kind: 'sheet', name: (stem) => `${stem}_sheet.png` },
];

let running = null; // the file being made: {cancel}

export function stopExports() {
  running?.cancel();
  running = null;
}

// The worker's message without the kind of error it was.
const reason = (error) => error.message.replace(/^Error: /, '');

// `page`: {opened(), current(), speed(), progress(words, onCancel),
// offer(name, blob)}, of page.js.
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
  for (const { button, kind, name, of = 'frame' } of EXPORTS)
    $(button).addEventListener('click', () => page.opened() && make(page, kind, name(page.opened().stem), of));
}

const counted = (count, word) => `${count} ${word}${count === 1 ? '' : 's'}`;

async function make(page, kind, name, of) {
  stopExports();
  const { frames, width, height } = page.opened();
  const count = frames.length;
  const json = name.replace(/\.png$/, '.json');
  const job = exportPictures(kind, { count, width, height, speed: page.speed(), image: name }, (part) =>
    shown.say(`Making ${name}: ${Math.floor(100 * part)} % of ${counted(count, of)}…`),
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
  const frameWords = counted(count, 'frame');
  if (kind === 'zip') $('status').textContent = `${name}: ${counted(count, of)}, ${made.blob.size} bytes.`;
  else if (made.json) {
    page.offer(json, made.json);
    const { columns, rows, width: sheetWidth, height: sheetHeight } = made.layout;
    $('status').textContent = `${name} and ${json}: ${frameWords} in ${columns} × ${rows}, ${sheetWidth} × ${sheetHeight} pixels.`;
  } else $('status').textContent = `${name}: ${frameWords} at ${page.speed()} a second, ${made.blob.size} bytes.`;
}
