// The page's side of the worker in which the tool runs (tool_worker.js):
// each request is a promise of its answer. Stopping the worker is the one
// way to end an open that takes too long; a new one takes its place.

let worker = null;
let requests = 0;
const waiting = new Map(); // id -> {resolve, reject, onProgress}

function startWorker() {
  worker = new Worker('tool_worker.js');
  worker.onmessage = ({ data }) => {
    const request = waiting.get(data.id);
    if (!request) return;
    if ('progress' in data) return request.onProgress?.(data.progress);
    waiting.delete(data.id);
    if (data.error) request.reject(new Error(data.error));
    else request.resolve(data);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    for (const request of waiting.values()) request.reject(new Error(event.message || 'the tool stopped'));
    waiting.clear();
  };
  // Every request waits for the module to load; this one only for that.
  return ask({ kind: 'ready' });
}

export function startTool() {
  return startWorker();
}

// Sends a request; returns {id, answer}: the promise of the answer, and the
// id by which it is cancelled.
function send(request, onProgress) {
  const id = ++requests;
  const answer = new Promise((resolve, reject) => waiting.set(id, { resolve, reject, onProgress }));
  worker.postMessage({ id, ...request });
  return { id, answer };
}

function ask(request) {
  return send(request).answer;
}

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

// The zip of the first `count` pictures; {answer, cancel}. The answer is
// {blob} or {cancelled}.
export function zipPictures(count, onProgress) {
  const { id, answer } = send({ kind: 'zip', count }, onProgress);
  return { answer, cancel: () => worker.postMessage({ kind: 'cancel', id }) };
}

// The PNG of a frame's picture of width x height: {name, blob}.
export function framePng(frame, width, height) {
  return ask({ kind: 'png', frame, width, height });
}

// An export of the first `count` pictures, each of width x height
// (export_jobs.js): `kind` 'gif', 'apng' or 'sheet', `options` what it
// takes besides; {answer, cancel}, as of the zip.
export function exportPictures(kind, options, onProgress) {
  const { id, answer } = send({ kind, ...options }, onProgress);
  return { answer, cancel: () => worker.postMessage({ kind: 'cancel', id }) };
}

// Ends whatever the worker is doing: every request waiting is refused, and
// a new worker is started, with no files open.
export function restartTool() {
  worker.terminate();
  for (const request of waiting.values()) request.reject(new Error('cancelled'));
  waiting.clear();
  return startWorker();
}
