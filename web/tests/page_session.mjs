// What the page's tests share: the browser and the page's server for a
// test file, folders of its own, the command-line tool's runs to hold the
// page against, the page's downloads and drops, sprite files made here,
// zips read and written apart from the page's, and how long a test may
// take and how much memory the page may hold.
//
// PAGE_DIR: the page's folder as built; SPR2BMP: the command-line tool;
// SOURCE_DIR: the project; BROWSER: chromium or firefox.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import zlib from 'node:zlib';
import { after, before } from 'node:test';
import { openPage, serve, startBrowser } from './browser.mjs';

export const { PAGE_DIR, SPR2BMP, SOURCE_DIR } = process.env;
export const SAMPLE = ['walker.spr', 'low.pal', 'high.pal'];

// The test file's browser, the page's server and a folder for its files,
// made before its first test and taken down after its last by useSession().
export const session = {};

// How long a test, or a hook that waits on the browser, may take: many
// times what it takes on a busy machine, and far less than CTest gives the
// whole file, so that a browser that hangs fails the test that waited on
// it, by its name. LONG_TEST_TIMEOUT is for the few tests of 65,535 frames
// or of the largest sheet.
export const TEST_TIMEOUT = 60_000;
export const LONG_TEST_TIMEOUT = 180_000;

// What the page and its workers may hold at most, as memoryOf() counts it.
export const MEMORY_BOUND = 300 * 2 ** 20;

export function useSession() {
  before(async () => {
    session.work = mkdtempSync(join(tmpdir(), 'spr2bmp-page-'));
    session.server = await serve(PAGE_DIR);
    session.browser = await startBrowser();
  }, { timeout: TEST_TIMEOUT });
  after(async () => {
    await session.browser?.close();
    await session.server?.close();
    rmSync(session.work, { recursive: true, force: true });
  }, { timeout: TEST_TIMEOUT });
}

export const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// Runs the command-line tool in `folder`; returns its exit code, its report,
// and the hash of every picture it wrote, by name.
export function runCli(folder, args, program = SPR2BMP) {
  const before = new Set(readdirSync(folder));
  const run = spawnSync(program, args, { cwd: folder });
  const pictures = {};
  for (const name of readdirSync(folder)) if (!before.has(name)) pictures[name] = sha256(readFileSync(join(folder, name)));
  return { code: run.status, report: run.stdout.toString(), pictures };
}

// The report with the module and the code position left out, as they are
// the page's own (spr2bmp.wasm) and the executable's.
export const withoutPosition = (report) => report.replace(/ in module \S+ at [0-9A-F]{8}\./, ' in module _ at _.');

// A fresh folder holding copies of the sample.
export function sampleFolder(name) {
  const folder = join(session.work, name);
  mkdirSync(folder);
  for (const file of SAMPLE) copyFileSync(join(SOURCE_DIR, 'examples', file), join(folder, file));
  return folder;
}

// The page, with its downloads going into a folder of their own.
export async function pageWithDownloads(name) {
  const downloads = join(session.work, `${name}-downloads`);
  mkdirSync(downloads);
  return { ...(await openPage(session.browser.browser, session.server.url, downloads)), downloads };
}

export async function waitForOutcome(page) {
  await page.waitForSelector('body[data-state="opened"], body[data-state="failed"]', { timeout: 60_000 });
  return page.evaluate(() => document.body.dataset.state);
}

// The bytes of a finished download: there, with no partial file beside it,
// and of one size twice in a row, as Firefox makes the file empty before it
// writes it.
export async function downloaded(folder, name) {
  const path = join(folder, name);
  let size = -1;
  for (let tries = 0; tries < 2400; tries++) {
    // Chromium writes NAME.crdownload, Firefox NAME.part, until it is done.
    const done = existsSync(path) && !existsSync(`${path}.crdownload`) && !existsSync(`${path}.part`);
    const now = done ? statSync(path).size : -1;
    if (done && now > 0 && now === size) return readFileSync(path);
    size = now;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`no download ${name}`);
}

// Downloads the picture of `frame` as the page offers it: the cell chosen,
// then the button under the current frame.
export async function downloadPicture(page, folder, frame) {
  await page.click(`.cell[data-frame="${frame}"]`);
  const label = await page.$eval('#download-one', (button) => button.textContent);
  const name = label.replace(/^Download /, '');
  await page.click('#download-one');
  return { name, bytes: await downloaded(folder, name) };
}

// The archive's entries as its central directory lists them, each checked
// against its local header (signature, method, CRC, sizes and name) and its
// data against the CRC; by name, the SHA-256 of its data.
export function zipEntries(zip) {
  const { crc32, inflateRawSync } = zlib;
  const end = zip.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  let count = zip.readUInt16LE(end + 10);
  let at = zip.readUInt32LE(end + 16);
  if (count === 0xffff || at === 0xffffffff) {
    const locator = end - 20;
    assert.equal(zip.readUInt32LE(locator), 0x07064b50);
    const record = Number(zip.readBigUInt64LE(locator + 8));
    assert.equal(zip.readUInt32LE(record), 0x06064b50);
    count = Number(zip.readBigUInt64LE(record + 32));
    at = Number(zip.readBigUInt64LE(record + 48));
  }
  const entries = {};
  for (let entry = 0; entry < count; entry++) {
    assert.equal(zip.readUInt32LE(at), 0x02014b50);
    const method = zip.readUInt16LE(at + 10);
    const crc = zip.readUInt32LE(at + 16);
    const packed = zip.readUInt32LE(at + 20);
    const size = zip.readUInt32LE(at + 24);
    const nameLength = zip.readUInt16LE(at + 28);
    const extraLength = zip.readUInt16LE(at + 30);
    const name = zip.toString('utf8', at + 46, at + 46 + nameLength);
    let local = zip.readUInt32LE(at + 42);
    if (local === 0xffffffff) local = Number(zip.readBigUInt64LE(at + 46 + nameLength + 4));
    at += 46 + nameLength + extraLength + zip.readUInt16LE(at + 32);

    assert.equal(zip.readUInt32LE(local), 0x04034b50, name);
    assert.deepEqual(
      [zip.readUInt16LE(local + 8), zip.readUInt32LE(local + 14), zip.readUInt32LE(local + 18), zip.readUInt32LE(local + 22)],
      [method, crc, packed, size],
      `the local header of ${name}`,
    );
    const localName = zip.readUInt16LE(local + 26);
    assert.equal(zip.toString('utf8', local + 30, local + 30 + localName), name);
    const from = local + 30 + localName + zip.readUInt16LE(local + 28);
    const stored = zip.subarray(from, from + packed);
    const data = method === 8 ? inflateRawSync(stored) : stored;
    assert.equal(data.length, size, name);
    assert.equal(crc32(data), crc, name);
    entries[name] = sha256(data);
  }
  return entries;
}

// A small zip of `files` ({name: bytes}), each stored, written here apart
// from the page's writer: local headers and data, the central directory,
// its end. What a local header and its central entry share, from the
// version needed to the extra field's length, is one run of 26 bytes.
export function zipOf(files) {
  const parts = [];
  const central = [];
  let at = 0;
  for (const [name, bytes] of Object.entries(files)) {
    const fileName = Buffer.from(name);
    const shared = Buffer.alloc(26);
    shared.writeUInt16LE(10, 0); // version needed to extract
    shared.writeUInt32LE(zlib.crc32(bytes), 10);
    shared.writeUInt32LE(bytes.length, 14); // stored: the sizes are one
    shared.writeUInt32LE(bytes.length, 18);
    shared.writeUInt16LE(fileName.length, 22);
    const local = Buffer.alloc(4);
    local.writeUInt32LE(0x04034b50);
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(10, 4); // made by
    shared.copy(entry, 6);
    entry.writeUInt32LE(at, 42);
    parts.push(local, shared, fileName, bytes);
    central.push(entry, fileName);
    at += 30 + fileName.length + bytes.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(central.length / 2, 8);
  end.writeUInt16LE(central.length / 2, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(at, 16);
  return Buffer.concat([...parts, directory, end]);
}

// Drops files on the page, on a slot if given: [{name, bytes}], each made a
// File in the page, all of one time, so that two of one name and bytes are
// one file as the page sees it. The bytes go as base64: an array of numbers
// takes Firefox's driver longer on the page's main thread than the page
// may take.
export function dropFiles(page, files, slot = null) {
  return page.evaluate(
    (files, slot) => {
      const transfer = new DataTransfer();
      for (const { name, bytes } of files)
        transfer.items.add(new File([Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0))], name, { lastModified: 0 }));
      const target = slot ? document.querySelector(`.slot[data-role="${slot}"]`) : document.body;
      target.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    },
    files.map(({ name, bytes }) => ({ name, bytes: Buffer.from(bytes).toString('base64') })),
    slot,
  );
}

export const example = (name) => readFileSync(join(SOURCE_DIR, 'examples', name));

// A sprite file of width x height: frames [{left, top, columns, rows,
// indices, at}], each frame's indices after the directory in turn, its
// record pointing at them, or at `at` where given (another frame's block,
// or past the file's end).
export function spriteFile(width, height, frames) {
  const directory = Buffer.alloc(4 + 8 * frames.length);
  directory.writeUInt16LE(frames.length, 0);
  directory[2] = width;
  directory[3] = height;
  let offset = directory.length;
  for (const [frame, { left = 0, top = 0, columns = 0, rows = 0, indices = [], at }] of frames.entries()) {
    const record = 4 + 8 * frame;
    directory.set([left, top, columns, rows], record);
    directory.writeUInt32LE(at ?? offset, record + 4);
    offset += indices.length;
  }
  return Buffer.concat([directory, ...frames.map(({ indices = [] }) => Buffer.from(indices))]);
}

// A sprite file of `frames` frames of 32 x 32, whose 4 x 4 blocks, all the
// same, wander over the canvas.
export function wanderingSprite(frames) {
  const block = 4 + 8 * frames;
  return spriteFile(
    32,
    32,
    Array.from({ length: frames }, (_, frame) => ({
      left: frame % 29,
      top: (frame >> 5) % 29,
      columns: 4,
      rows: 4,
      ...(frame === 0 ? { indices: Array.from({ length: 16 }, (_, k) => 1 + 15 * k) } : { at: block }),
    })),
  );
}

// The pictures of the command-line tool for files given as {name, bytes}
// in the order sprite, low, high: every picture in the folder after the
// run, those written over an input included.
export function cliPictures(name, files) {
  const folder = join(session.work, name);
  mkdirSync(folder);
  for (const file of files) writeFileSync(join(folder, file.name), file.bytes);
  const { code } = runCli(folder, files.map((file) => file.name));
  const pictures = {};
  const bytes = {};
  for (const picture of readdirSync(folder)) {
    if (!picture.endsWith('.bmp')) continue;
    bytes[picture] = readFileSync(join(folder, picture));
    pictures[picture] = sha256(bytes[picture]);
  }
  return { code, pictures, bytes };
}

// Whether a cell shows a picture of the tool's: its canvas, pixel by pixel,
// against the BMP file's rows, bottom up, of blue, green, red, 0. Compared
// in the page, as Firefox's driver takes the page's main thread for long to
// hand out an array of pixels.
export function cellShows(page, frame, bmp) {
  return page.$eval(
    `.cell[data-frame="${frame}"]:not([aria-busy]) canvas`,
    (canvas, base64) => {
      const bmp = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const view = new DataView(bmp.buffer);
      const { width, height } = canvas;
      if (width !== view.getInt32(18, true) || height !== view.getInt32(22, true)) return false;
      const rgba = canvas.getContext('2d').getImageData(0, 0, width, height).data;
      const at = view.getUint32(10, true);
      for (let y = 0; y < height; y++)
        for (let x = 0; x < width; x++) {
          const from = at + 4 * (width * (height - 1 - y) + x);
          const to = 4 * (width * y + x);
          if (rgba[to] !== bmp[from + 2] || rgba[to + 1] !== bmp[from + 1] || rgba[to + 2] !== bmp[from] || rgba[to + 3] !== 255)
            return false;
        }
      return true;
    },
    bmp.toString('base64'),
  );
}

// Whether the tool's module runs in the worker alone, so that its runs
// never hold up the page: the page itself never fetched spr2bmp.wasm, as a
// module started there would. (Chromium counts the scripts that a module
// worker imports among the page's fetches, but not what the worker fetches
// as it runs.) How long the main thread is busy at a time is the
// benchmark's to measure (open_benchmark.mjs), not a test's.
export const toolOffTheMainThread = (page) =>
  page.evaluate(() => !performance.getEntriesByType('resource').some((entry) => new URL(entry.name).pathname.endsWith('/spr2bmp.wasm')));

// Whether the unpack worker stops what it was cancelled in, at its next
// picture: true once it holds no cancel that it has not yet taken, within
// five seconds. True in Firefox, whose driver reaches no worker.
export async function unpackWorkerStops(page) {
  if (process.env.BROWSER === 'firefox') return true;
  const worker = page.workers().find((worker) => worker.url().endsWith('/workers/unpack_worker.js'));
  // The worker's own module, as it is loaded there, exports its cancels.
  for (let tries = 0; tries < 100; tries++) {
    if (!(await worker.evaluate(async () => (await import(self.location.href)).cancelled.size > 0))) return true;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return false;
}
