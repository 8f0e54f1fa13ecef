// The page's side of the unpack worker, in which spr2bmp runs
// (workers/unpack_worker.js): each request is a promise of its answer.
// Stopping the worker is the one way to end an open that takes too long; a
// new one takes its place.

import { WorkerRequests } from './worker_requests.js';

let tool = null;

// Every request waits for the module to load; this one only for that.
export function startTool() {
  tool = new WorkerRequests(new URL('../workers/unpack_worker.js', import.meta.url));
  return tool.ask({ kind: 'ready' });
}

const ask = (request) => tool.ask(request);

// Opens the three files as the run does before its first picture. files:
// {sprite, low, high}, each {name, file, again} or null, `again` for a File
// given to an open before. The answer: {code, report, sizes, directory,
// stem}.
export function openFiles(files) {
  return ask({ kind: 'open', files });
}

// The picture of a frame of the files last opened: {name, bytes}.
export function framePicture(frame) {
  return ask({ kind: 'picture', frame });
}

// The 256 colors of the files last opened as the tool paints them: {bytes},
// 4 a color (blue, green, red, 0).
export function paintedColors() {
  return ask({ kind: 'colors' });
}

// The palette indices of a frame's block, row by row from the top: {bytes}.
export function frameIndices(frame) {
  return ask({ kind: 'indices', frame });
}

// The PNG of a frame's picture of width x height: {name, blob}.
export function framePng(frame, width, height) {
  return ask({ kind: 'png', frame, width, height });
}

// The zip or an export of the first `count` pictures, each of width x
// height (export_jobs.js): `kind` 'zip', 'gif', 'apng' or 'sheet',
// `options` what it takes besides; {answer, cancel}. The answer is {blob}
// (and for a sheet {json, layout}) or {cancelled}.
export function exportPictures(kind, options, onProgress) {
  return tool.job({ kind, ...options }, onProgress);
}

// Ends whatever the worker is doing: every request waiting is refused, and
// a new worker is started, with no files open.
export function restartTool() {
  tool.restart();
  return tool.ask({ kind: 'ready' });
}
