// Packing pictures back into a sprite file in the page, against the
// command-line bmp2spr: the sample's pictures as spr2bmp writes them,
// edited here, packed by the page from the files chosen and from the zip
// the page saves, byte for byte, counted as they are read; Cancel; a
// picture changed since it was chosen; a color in neither palette shown on its
// picture; nearest colors; a missing picture; zips that the page refuses,
// and names in a zip that it does not take; zips written as a stream,
// zips of too many pictures or of pictures too large for the tool, and
// pictures and zips dropped on the frames; the sprite sheet that the page
// exports, with its JSON and as their zip, as bmp2spr --sheet packs it,
// and one that it refuses.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import zlib from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { browserMemory } from './browser.mjs';
import {
  MEMORY_BOUND,
  SAMPLE,
  SOURCE_DIR,
  TEST_TIMEOUT,
  downloaded,
  dropFiles,
  example,
  pageWithDownloads,
  press,
  runCli,
  sampleFolder,
  session,
  useSession,
  waitForOutcome,
  withoutPosition,
  zipOf,
} from './page_session.mjs';

const { BMP2SPR } = process.env;

useSession();

// A pixel of a 32-bit picture as spr2bmp writes it: rows bottom up, blue,
// green, red, 0; x and y from the top left.
function pixelAt(bmp, x, y) {
  const width = bmp.readInt32LE(18);
  return bmp.readUInt32LE(10) + 4 * (width * (bmp.readInt32LE(22) - 1 - y) + x);
}
const colorAt = (bmp, x, y) => bmp.readUInt32LE(pixelAt(bmp, x, y)) & 0xffffff;
const paint = (bmp, x, y, color) => bmp.writeUInt32LE(color, pixelAt(bmp, x, y));
const FUCHSIA = 0xff00ff;

// A folder of `pictures` ({name: bytes}) and the sample's palettes.
function pictureFolder(name, pictures) {
  const folder = join(session.work, name);
  mkdirSync(folder);
  for (const palette of SAMPLE.slice(1)) copyFileSync(join(SOURCE_DIR, 'examples', palette), join(folder, palette));
  for (const [picture, bytes] of Object.entries(pictures)) writeFileSync(join(folder, picture), bytes);
  return folder;
}

// bmp2spr run on a folder: its exit code, report, standard error and the
// sprite file it wrote.
function cliPack(folder, nearest = false) {
  const run = spawnSync(BMP2SPR, [...(nearest ? ['--nearest'] : []), 'walker.spr', 'low.pal', 'high.pal'], { cwd: folder });
  const sprite = run.status === 0 ? readFileSync(join(folder, 'walker.spr')) : null;
  return { code: run.status, report: run.stdout.toString(), stderr: run.stderr.toString(), sprite };
}

// Has the page pack `files` (paths; none for those chosen before) with the
// sample's palettes; returns its outcome, 'packed' or 'failed'.
async function packInPage(page, files, folder, nearest = false) {
  if (files.length) await (await page.$('#pack-pictures')).uploadFile(...files);
  await (await page.$('#pack-low')).uploadFile(join(folder, 'low.pal'));
  await (await page.$('#pack-high')).uploadFile(join(folder, 'high.pal'));
  if ((await page.$eval('#pack-nearest', (box) => box.checked)) !== nearest) await page.click('#pack-nearest');
  await page.evaluate(() => delete document.body.dataset.pack);
  await page.click('#pack-start');
  await page.waitForSelector('body[data-pack="packed"], body[data-pack="failed"]', { timeout: 60_000 });
  return page.evaluate(() => document.body.dataset.pack);
}

// Every count that the pack shows from here on, each step's first at once.
const noteCounts = (page) =>
  page.evaluate(() => {
    window.counts = [];
    const count = document.getElementById('pack-status');
    new MutationObserver(() => window.counts.push(count.textContent)).observe(count, { childList: true, characterData: true, subtree: true });
  });
const counts = (page) => page.evaluate(() => window.counts);

const picturePaths = (folder) => readdirSync(folder).filter((name) => name.endsWith('.bmp')).map((name) => join(folder, name));

describe('the round trip', () => {
  let edited; // {name: bytes}: spr2bmp's pictures of the sample, edited
  let expected; // bmp2spr's run on them

  before(() => {
    const folder = sampleFolder('spr2bmp');
    assert.equal(runCli(folder, SAMPLE).code, 0);
    edited = {};
    for (const name of readdirSync(folder)) if (name.endsWith('.bmp')) edited[name] = readFileSync(join(folder, name));
    // Pixels given other colors of the palettes, those the pictures show.
    const colors = new Set();
    for (const bmp of Object.values(edited))
      for (let y = 0; y < 64; y++) for (let x = 0; x < 64; x++) colors.add(colorAt(bmp, x, y));
    colors.delete(FUCHSIA);
    const [one, two] = colors;
    for (let k = 0; k < 8; k++) paint(edited['walker_1.bmp'], 2 * k, 60, k % 2 ? one : two);
    paint(edited['walker_4.bmp'], 63, 0, one);
    // Frame 3's picture moved 5 right and 3 down, so that its block moves.
    const moved = Buffer.from(edited['walker_3.bmp']);
    for (let y = 0; y < 64; y++)
      for (let x = 0; x < 64; x++) paint(moved, x, y, x >= 5 && y >= 3 ? colorAt(edited['walker_3.bmp'], x - 5, y - 3) : FUCHSIA);
    edited['walker_3.bmp'] = moved;
    expected = cliPack(pictureFolder('cli-edited', edited));
    assert.equal(expected.code, 0, expected.report);
    // The edits are in the sprite file: it is not the sample.
    assert.notDeepEqual(expected.sprite, readFileSync(join(SOURCE_DIR, 'examples', 'walker.spr')));
  });

  test('packs the pictures chosen into the sprite file that bmp2spr writes of them, counting them as it reads them', { timeout: TEST_TIMEOUT }, async () => {
    const folder = pictureFolder('chosen', edited);
    const { page, downloads } = await pageWithDownloads('chosen');
    assert.equal(await page.$eval('#pack-name', (input) => input.value), '');
    await noteCounts(page);
    assert.equal(await packInPage(page, picturePaths(folder), folder), 'packed');
    assert.ok((await counts(page)).includes('Packing the pictures: 1 of 6…'), String(await counts(page)));
    assert.equal(await page.$eval('#pack-name', (input) => input.value), 'walker.spr');
    // The chooser offers the pictures that bmp2spr takes, and zips.
    assert.equal(await page.$eval('#pack-pictures', (input) => input.accept), '.bmp,.png,.json,.zip');
    assert.deepEqual(await downloaded(downloads, 'walker.spr'), expected.sprite);
    assert.match(await page.$eval('#pack-status', (status) => status.textContent), new RegExp(`^walker\\.spr: ${expected.sprite.length} bytes`));
    await page.close();
  });

  test('reports a picture changed since it was chosen as the tool reports a failed read, in Chromium, which reads it no more', { timeout: TEST_TIMEOUT }, async () => {
    const folder = pictureFolder('changed', edited);
    const { page } = await pageWithDownloads('changed');
    await (await page.$('#pack-pictures')).uploadFile(...picturePaths(folder));
    writeFileSync(join(folder, 'walker_2.bmp'), Buffer.concat([edited['walker_2.bmp'], Buffer.alloc(4)]));
    assert.equal(await packInPage(page, [], folder), process.env.BROWSER === 'firefox' ? 'packed' : 'failed');
    if (process.env.BROWSER !== 'firefox') {
      assert.match(await page.$eval('#pack-failure-report', (report) => report.textContent), /^Exception EReadError /);
      assert.match(await page.$eval('#pack-failure-words', (words) => words.textContent), /choose it again\.$/);
    }
    await page.close();
  });

  test('stops on Cancel while it reads the pictures, and packs again once asked', { timeout: TEST_TIMEOUT }, async () => {
    const folder = pictureFolder('cancelled', edited);
    const { page, downloads } = await pageWithDownloads('cancelled');
    await (await page.$('#pack-pictures')).uploadFile(...picturePaths(folder));
    await (await page.$('#pack-low')).uploadFile(join(folder, 'low.pal'));
    await (await page.$('#pack-high')).uploadFile(join(folder, 'high.pal'));
    // The files offered for download, counted.
    await page.evaluate(() => {
      window.offers = 0;
      const click = HTMLAnchorElement.prototype.click;
      HTMLAnchorElement.prototype.click = function () {
        if (this.download) window.offers++;
        return click.call(this);
      };
    });
    // Cancel pressed before the first picture is read.
    await page.evaluate(() => {
      document.getElementById('pack-start').click();
      document.getElementById('pack-cancel').click();
    });
    assert.equal(await page.evaluate(() => document.body.dataset.pack), 'cancelled');
    assert.equal(await packInPage(page, [], folder), 'packed');
    // The worker answers its requests in turn: had the pack cancelled gone
    // on, it would have offered its file before the second one did.
    assert.equal(await page.evaluate(() => window.offers), 1);
    assert.deepEqual(await downloaded(downloads, 'walker.spr'), expected.sprite);
    await page.close();
  });

  test('takes the pictures and palettes dropped on its section, which the frames above leave', { timeout: TEST_TIMEOUT }, async () => {
    const { page, downloads } = await pageWithDownloads('dropped');
    const files = [...Object.entries(edited), ...SAMPLE.slice(1).map((name) => [name, readFileSync(join(SOURCE_DIR, 'examples', name))])];
    await page.evaluate((files) => {
      const transfer = new DataTransfer();
      for (const [name, bytes] of files) transfer.items.add(new File([Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0))], name));
      document.getElementById('pack').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, files.map(([name, bytes]) => [name, Buffer.from(bytes).toString('base64')]));
    // Once the tool has said which of them are pictures.
    await page.waitForFunction(() => document.getElementById('pack-pictures-name').textContent !== '');
    assert.deepEqual(await page.$$eval('#pack .pack-chosen', (spans) => spans.map((span) => span.textContent)), ['6 files, walker_0.bmp …', 'low.pal', 'high.pal']);
    assert.deepEqual(await page.$$eval('#files .chosen', (spans) => spans.map((span) => span.textContent)), ['', '', '']);
    await page.click('#pack-start');
    await page.waitForSelector('body[data-pack="packed"]', { timeout: 60_000 });
    assert.deepEqual(await downloaded(downloads, 'walker.spr'), expected.sprite);
    // Where the palettes went is said until one is chosen anew.
    assert.match(await page.$eval('#pack-placed', (placed) => placed.textContent), /low\.pal: the low palette/);
    await (await page.$('#pack-low')).uploadFile(join(SOURCE_DIR, 'examples', 'high.pal'));
    assert.deepEqual(await page.$$eval('#pack .pack-chosen', (spans) => spans.map((span) => span.textContent)), ['6 files, walker_0.bmp …', 'high.pal', 'high.pal']);
    assert.doesNotMatch(await page.$eval('#pack-placed', (placed) => placed.textContent), /low\.pal: the low palette/);
    await page.close();
  });

  test('takes only the pictures at the top of a zip made elsewhere, stored, deflated or with 64-bit sizes', { timeout: TEST_TIMEOUT }, async () => {
    const folder = pictureFolder('elsewhere', edited);
    // Python's zipfile: a 64-bit local header where forced, and no data
    // descriptor on a file it can seek in.
    const made = spawnSync('python3', ['-c', `
import os, sys, zipfile
folder = sys.argv[1]
with zipfile.ZipFile(os.path.join(folder, 'walker.zip'), 'w') as archive:
    for k in range(6):
        name = 'walker_%d.bmp' % k
        data = open(os.path.join(folder, name), 'rb').read()
        if k == 2:
            archive.writestr(name, data, zipfile.ZIP_STORED)
        elif k == 4:
            with archive.open(zipfile.ZipInfo(name), 'w', force_zip64=True) as entry:
                entry.write(data)
        else:
            archive.writestr(name, data, zipfile.ZIP_DEFLATED)
    archive.writestr('notes.txt', 'edited', zipfile.ZIP_DEFLATED)
    archive.writestr('old/walker_6.bmp', data, zipfile.ZIP_DEFLATED)
`, folder]);
    assert.equal(made.status, 0, made.stderr.toString());
    const { page, downloads } = await pageWithDownloads('elsewhere');
    assert.equal(await packInPage(page, [join(folder, 'walker.zip')], folder), 'packed');
    assert.deepEqual(await downloaded(downloads, 'walker.spr'), expected.sprite);
    assert.equal(
      await page.$eval('#pack-taken', (list) => list.textContent),
      'walker.zip: 6 pictures; not used, as not pictures at the top of the zip: notes.txt, old/walker_6.bmp',
    );
    await page.close();
  });

  // Written to a pipe, the zip tool cannot go back to a local header: it
  // leaves the CRC and the sizes there 0 and writes them in a descriptor
  // after the data.
  describe('from a zip written as a stream', () => {
    let zip;

    before(() => {
      const folder = pictureFolder('streamed', edited);
      const made = spawnSync('sh', ['-c', 'zip -q - walker_*.bmp | cat'], { cwd: folder, maxBuffer: 1 << 24 });
      assert.equal(made.status, 0, made.stderr.toString());
      zip = made.stdout;
      // Bit 3 of the first entry's flags: its sizes come after its data.
      assert.equal(zip.readUInt16LE(6) & 8, 8);
      assert.equal(zip.readUInt32LE(18), 0);
    });

    const descriptor = (bytes) => bytes.indexOf(Buffer.from([0x50, 0x4b, 0x07, 0x08]));
    const cases = [
      ['packs it byte for byte as bmp2spr packs its pictures', () => {}, null],
      ['refuses one whose descriptor says another CRC', (bytes) => {
        bytes.writeUInt32LE((bytes.readUInt32LE(descriptor(bytes) + 4) ^ 1) >>> 0, descriptor(bytes) + 4);
      }, /was not read: the descriptor after walker_0\.bmp is not there, or does not say what the central directory says\./],
      ['refuses one whose local header says another size than 0 or its own', (bytes) => bytes.writeUInt32LE(1, 18),
        /was not read: the local header of walker_0\.bmp does not say what the central directory says\./],
    ];
    for (const [what, spoil, refused] of cases)
      test(what, { timeout: TEST_TIMEOUT }, async () => {
        const bytes = Buffer.from(zip);
        spoil(bytes);
        const folder = pictureFolder(`streamed-${what.replaceAll(' ', '-')}`, { 'walker.zip': bytes });
        const { page, downloads } = await pageWithDownloads(`streamed-${what.replaceAll(' ', '-')}`);
        assert.equal(await packInPage(page, [join(folder, 'walker.zip')], folder), refused ? 'failed' : 'packed');
        if (refused) assert.match(await page.$eval('#pack-status', (status) => status.textContent), refused);
        else assert.deepEqual(await downloaded(downloads, 'walker.spr'), expected.sprite);
        await page.close();
      });
  });

  // The page's viewer takes a sprite file and its palettes: pictures or
  // their zip opened there would be read as a sprite file of noise.
  const palettes = () => SAMPLE.slice(1).map((name) => ({ name, bytes: example(name) }));
  const dropped = [
    ['pictures', () => Object.entries(edited).map(([name, bytes]) => ({ name, bytes })), '6 files, walker_0.bmp …'],
    ['a zip of pictures', () => [{ name: 'walker.zip', bytes: zipOf(edited) }], 'walker.zip'],
  ];
  for (const [what, files, chosen] of dropped)
    test(`packs ${what} dropped on the frames, with the palettes beside them`, { timeout: TEST_TIMEOUT }, async () => {
      const { page, downloads } = await pageWithDownloads(`dropped-${what.replaceAll(' ', '-')}`);
      await dropFiles(page, [...files(), ...palettes()]);
      assert.deepEqual(await page.$$eval('#pack .pack-chosen', (spans) => spans.map((span) => span.textContent)), [chosen, 'low.pal', 'high.pal']);
      assert.deepEqual(await page.$$eval('#files .chosen', (spans) => spans.map((span) => span.textContent)), ['', '', '']);
      assert.match(await page.$eval('#placed', (list) => list.textContent), /: for packing, below, as a (picture|zip of pictures)\./);
      assert.equal(await page.evaluate(() => document.body.dataset.state), 'ready');
      await page.click('#pack-start');
      await page.waitForSelector('body[data-pack="packed"]', { timeout: 60_000 });
      assert.deepEqual(await downloaded(downloads, 'walker.spr'), expected.sprite);
      await page.close();
    });

  describe('from the zip that the page saves', () => {
    let zip; // the page's zip of the pictures of the edited sprite file
    let fromZip; // bmp2spr's run on its entries
    let page;
    let downloads;

    before(async () => {
      const folder = pictureFolder('zip', {});
      writeFileSync(join(folder, 'walker.spr'), expected.sprite);
      ({ page, downloads } = await pageWithDownloads('zip'));
      await (await page.$('#any-files')).uploadFile(...SAMPLE.map((name) => join(folder, name)));
      assert.equal(await waitForOutcome(page), 'opened');
      await press(page, '#download-all');
      zip = await downloaded(downloads, 'walker.zip');
      const entries = join(session.work, 'zip-entries');
      mkdirSync(entries);
      const unzip = spawnSync('python3', ['-c', 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])', join(downloads, 'walker.zip'), entries]);
      assert.equal(unzip.status, 0, unzip.stderr.toString());
      for (const palette of SAMPLE.slice(1)) copyFileSync(join(folder, palette), join(entries, palette));
      fromZip = cliPack(entries);
      assert.equal(fromZip.code, 0, fromZip.report);
      rmSync(join(downloads, 'walker.zip'));
    }, { timeout: TEST_TIMEOUT });

    // The zip in a folder of its own, apart from the downloads, as the page
    // saves the sprite file there.
    let saved = 0;
    function savedZip(bytes = zip) {
      const folder = join(session.work, `saved-${++saved}`);
      mkdirSync(folder);
      writeFileSync(join(folder, 'walker.zip'), bytes);
      return join(folder, 'walker.zip');
    }

    test('packs it byte for byte as bmp2spr packs its pictures, counting those it takes out', { timeout: TEST_TIMEOUT }, async () => {
      await noteCounts(page);
      assert.equal(await packInPage(page, [savedZip()], join(session.work, 'zip')), 'packed');
      const said = await counts(page);
      assert.ok(said.includes('Taking the pictures out of the zip: 1 of 6…'), String(said));
      // The tool's count is of the zip's six pictures, not of the empty ones
      // by which it judged their names first.
      assert.ok(said.includes('Packing the pictures: 1 of 6…'), String(said));
      assert.deepEqual(said.filter((words) => words.startsWith('Packing the pictures:') && !words.endsWith(' of 6…')), []);
      assert.deepEqual(await downloaded(downloads, 'walker.spr'), fromZip.sprite);
      assert.equal(await page.$eval('#pack-taken', (list) => list.textContent), 'walker.zip: 6 pictures');
      rmSync(join(downloads, 'walker.spr'));
    });

    test('names the sprite file after the pictures in the zip, not after the zip, as the browser names a second download', { timeout: TEST_TIMEOUT }, async () => {
      const folder = join(session.work, 'second-download');
      mkdirSync(folder);
      writeFileSync(join(folder, 'walker (1).zip'), zip);
      assert.equal(await packInPage(page, [join(folder, 'walker (1).zip')], join(session.work, 'zip')), 'packed');
      assert.equal(await page.$eval('#pack-name', (input) => input.value), 'walker.spr');
      assert.deepEqual(await downloaded(downloads, 'walker.spr'), fromZip.sprite);
      rmSync(join(downloads, 'walker.spr'));
    });

    test('reads the 64-bit end of the central directory as zip.js writes it past 65,534 entries', { timeout: TEST_TIMEOUT }, async () => {
      const end = zip.length - 22;
      const record = Buffer.alloc(56);
      record.writeUInt32LE(0x06064b50, 0);
      record.writeBigUInt64LE(44n, 4);
      record.writeUInt16LE(0x032d, 12);
      record.writeUInt16LE(45, 14);
      record.writeBigUInt64LE(BigInt(zip.readUInt16LE(end + 10)), 24);
      record.writeBigUInt64LE(BigInt(zip.readUInt16LE(end + 10)), 32);
      record.writeBigUInt64LE(BigInt(zip.readUInt32LE(end + 12)), 40);
      record.writeBigUInt64LE(BigInt(zip.readUInt32LE(end + 16)), 48);
      const locator = Buffer.alloc(20);
      locator.writeUInt32LE(0x07064b50, 0);
      locator.writeBigUInt64LE(BigInt(end), 8);
      locator.writeUInt32LE(1, 16);
      const last = Buffer.from(zip.subarray(end));
      last.writeUInt16LE(0xffff, 8);
      last.writeUInt16LE(0xffff, 10);
      last.writeUInt32LE(0xffffffff, 12);
      last.writeUInt32LE(0xffffffff, 16);
      assert.equal(await packInPage(page, [savedZip(Buffer.concat([zip.subarray(0, end), record, locator, last]))], join(session.work, 'zip')), 'packed');
      assert.deepEqual(await downloaded(downloads, 'walker.spr'), fromZip.sprite);
      rmSync(join(downloads, 'walker.spr'));
    });

    // The first entry's CRC, in its local header (at 0, where zip.js puts
    // it) and in the central directory, so that only its bytes tell.
    const centralAt = (bytes) => bytes.readUInt32LE(bytes.length - 22 + 16); // the zip has no comment
    const cases = [
      ['a CRC that does not match', (bytes) => {
        bytes.writeUInt32LE((bytes.readUInt32LE(14) ^ 1) >>> 0, 14);
        bytes.writeUInt32LE((bytes.readUInt32LE(centralAt(bytes) + 16) ^ 1) >>> 0, centralAt(bytes) + 16);
      }, /The zip walker\.zip was not read: the CRC of walker_0\.bmp does not match its bytes\./],
      ['a method neither stored nor deflated', (bytes) => {
        bytes.writeUInt16LE(12, 8);
        bytes.writeUInt16LE(12, centralAt(bytes) + 10);
      }, /was not read: walker_0\.bmp is compressed by method 12, neither stored nor deflated\./],
      ['an archive cut short', (bytes) => bytes.fill(0, bytes.length - 22), /was not read: it is not a zip archive \(it has no end of a central directory\)\./],
    ];
    for (const [what, spoil, message] of cases)
      test(`refuses a zip with ${what}, saying why`, { timeout: TEST_TIMEOUT }, async () => {
        const bytes = Buffer.from(zip);
        spoil(bytes);
        assert.equal(await packInPage(page, [savedZip(bytes)], join(session.work, 'zip')), 'failed');
        assert.match(await page.$eval('#pack-status', (status) => status.textContent), message);
      });
  });

  describe('from a small zip made here', () => {
    let page;
    let downloads;

    before(async () => {
      ({ page, downloads } = await pageWithDownloads('made-here'));
    }, { timeout: TEST_TIMEOUT });
    after(() => page?.close(), { timeout: TEST_TIMEOUT });

    test('takes no name with a number bmp2spr would not write, such as NAME_01.bmp', { timeout: TEST_TIMEOUT }, async () => {
      const zip = zipOf({ ...edited, 'walker_01.bmp': edited['walker_1.bmp'], 'walker_00.bmp': edited['walker_0.bmp'] });
      const folder = pictureFolder('leading-zeros', { 'walker.zip': zip });
      assert.equal(await packInPage(page, [join(folder, 'walker.zip')], folder), 'packed');
      assert.deepEqual(await downloaded(downloads, 'walker.spr'), expected.sprite);
      assert.equal(
        await page.$eval('#pack-taken', (list) => list.textContent),
        'walker.zip: 6 pictures; not used, as not pictures at the top of the zip: walker_01.bmp, walker_00.bmp',
      );
      rmSync(join(downloads, 'walker.spr'));
    });

    test('lists a count and the first few of the names it does not take', { timeout: TEST_TIMEOUT }, async () => {
      const notes = Object.fromEntries(Array.from({ length: 1025 }, (_, k) => [`notes_${k}.txt`, Buffer.from(`${k}`)]));
      const folder = pictureFolder('many-left', { 'walker.zip': zipOf({ ...edited, ...notes }) });
      assert.equal(await packInPage(page, [join(folder, 'walker.zip')], folder), 'packed');
      const names = Array.from({ length: 10 }, (_, k) => `notes_${k}.txt`).join(', ');
      assert.equal(
        await page.$eval('#pack-taken', (list) => list.textContent),
        `walker.zip: 6 pictures; not used, as not pictures at the top of the zip: ${names}, and 1,015 more`,
      );
      assert.deepEqual(await downloaded(downloads, 'walker.spr'), expected.sprite);
      rmSync(join(downloads, 'walker.spr'));
    });

    // 1 GiB of zeros, deflated into a MB: a MiB of them deflated and flushed
    // to a whole byte, which refers back to nothing before it, 1,024 times,
    // and an empty last block.
    const MIB = 2 ** 20;
    const GIB = 2 ** 30;
    const zeros = (() => {
      const part = zlib.deflateRawSync(Buffer.alloc(MIB), { level: 9, finishFlush: zlib.constants.Z_SYNC_FLUSH });
      const mib = Buffer.alloc(MIB);
      let crc = 0;
      for (let k = 0; k < GIB / MIB; k++) crc = zlib.crc32(mib, crc);
      return { deflated: Buffer.concat([...Array(GIB / MIB).fill(part), zlib.deflateRawSync(Buffer.alloc(0))]), crc };
    })();
    // The tool reads no more of a picture than a MiB and a byte, so its
    // report of a larger one is the same whatever its size.
    const tooLarge = () => {
      const folder = pictureFolder('cli-too-large', { ...edited, 'walker_0.bmp': Buffer.alloc(MIB + 1) });
      return cliPack(folder).report;
    };
    const bombs = [
      ['said to be 1 GiB, as bmp2spr refuses a picture larger than 1 MiB, without inflating it', GIB, tooLarge],
      ['said to be 1 KiB, as a zip whose entry holds more than it says', 1024, null],
    ];
    for (const [what, size, report] of bombs)
      test(`refuses a picture of 1 GiB of zeros ${what}, within the memory bound`, { timeout: TEST_TIMEOUT }, async () => {
        const zip = zipOf({ ...edited, 'walker_0.bmp': { ...zeros, size } });
        const folder = pictureFolder(`bomb-${size}`, { 'walker.zip': zip });
        const before = browserMemory(session.browser.browser);
        assert.equal(await packInPage(page, [join(folder, 'walker.zip')], folder), 'failed');
        const grown = browserMemory(session.browser.browser).peak - before.now;
        if (report) {
          assert.equal(withoutPosition(await page.$eval('#pack-failure-report', (pre) => pre.textContent)), withoutPosition(report()));
          assert.equal(await page.$eval('#pack-failure-words', (words) => words.textContent), 'The tool could not read the picture walker_0.bmp.');
        } else {
          assert.match(await page.$eval('#pack-status', (status) => status.textContent), /was not read: walker_0\.bmp holds more than its 1024 bytes\./);
        }
        assert.ok(grown < MEMORY_BOUND, `the browser grew by ${grown} bytes`);
      });

    test('refuses 70,000 pictures from their names before it reads any, as bmp2spr refuses them', { timeout: TEST_TIMEOUT }, async () => {
      const folder = pictureFolder('too-many', {});
      // Python's zipfile, for the 64-bit end of the central directory that
      // 70,000 entries take; the first picture spoilt, which reading it
      // would find.
      const made = spawnSync('python3', ['-c', `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as archive:
    for k in range(70000):
        archive.writestr('walker_%d.bmp' % k, b'BM' if k else b'BM' * 100)
`, join(folder, 'walker.zip')]);
      assert.equal(made.status, 0, made.stderr.toString());
      const zip = readFileSync(join(folder, 'walker.zip'));
      zip[30 + 'walker_0.bmp'.length + 50] ^= 1;
      writeFileSync(join(folder, 'walker.zip'), zip);
      const refused = cliPack(pictureFolder('cli-too-many', { 'walker_0.bmp': edited['walker_0.bmp'], 'walker_65535.bmp': edited['walker_1.bmp'] }));
      assert.match(refused.report, /Too many pictures: walker_65535\.bmp is past the last frame a sprite file holds, 65534/);
      assert.equal(await packInPage(page, [join(folder, 'walker.zip')], folder), 'failed');
      assert.equal(withoutPosition(await page.$eval('#pack-failure-report', (pre) => pre.textContent)), withoutPosition(refused.report));
    });

    // The first entry said to hold 16 bytes more than its picture, its CRC
    // and sizes made to match them: so only where it ends tells. Those 16
    // bytes are the next local header's, or the central directory's up to
    // its first entry's CRC.
    const overrun = (zip) => {
      const data = 30 + zip.readUInt16LE(26);
      const size = zip.readUInt32LE(18) + 16;
      const crc = zlib.crc32(zip.subarray(data, data + size));
      const central = zip.readUInt32LE(zip.length - 22 + 16);
      for (const at of [14, central + 16]) {
        zip.writeUInt32LE(crc, at);
        zip.writeUInt32LE(size, at + 4);
        zip.writeUInt32LE(size, at + 8);
      }
    };
    const cases = [
      ['a local header that names another picture', ['walker_0.bmp'], (zip) => zip.write('9', 30 + 'walker_'.length),
        /was not read: the local header of walker_0\.bmp does not say what the central directory says\./],
      ['an entry over the next local header', ['walker_0.bmp', 'walker_1.bmp'], overrun, /was not read: walker_0\.bmp overlaps what follows it\./],
      ['an entry over the central directory', ['walker_0.bmp'], overrun, /was not read: walker_0\.bmp overlaps what follows it\./],
    ];
    for (const [what, names, spoil, message] of cases)
      test(`refuses ${what}, saying why`, { timeout: TEST_TIMEOUT }, async () => {
        const zip = zipOf(Object.fromEntries(names.map((name) => [name, edited[name]])));
        spoil(zip);
        const folder = pictureFolder(`made-here-${what.replaceAll(' ', '-')}`, { 'walker.zip': zip });
        assert.equal(await packInPage(page, [join(folder, 'walker.zip')], folder), 'failed');
        assert.match(await page.$eval('#pack-status', (status) => status.textContent), message);
      });
  });
});

describe('a color in neither palette', () => {
  let folder;
  let refused;

  before(() => {
    const source = sampleFolder('stray-source');
    assert.equal(runCli(source, SAMPLE).code, 0);
    const pictures = {};
    for (const name of readdirSync(source)) if (name.endsWith('.bmp')) pictures[name] = readFileSync(join(source, name));
    paint(pictures['walker_2.bmp'], 7, 9, 0x010203);
    paint(pictures['walker_2.bmp'], 8, 9, 0x040506);
    paint(pictures['walker_5.bmp'], 30, 40, 0x010203);
    folder = pictureFolder('stray', pictures);
    refused = cliPack(folder);
    assert.match(refused.report, /Color 010203 at x 7, y 9 of walker_2\.bmp is in neither palette/);
  });

  test('is refused with the report of bmp2spr, the pixel marked on its picture and named', { timeout: TEST_TIMEOUT }, async () => {
    const { page } = await pageWithDownloads('stray');
    assert.equal(await packInPage(page, picturePaths(folder), folder), 'failed');
    assert.equal(withoutPosition(await page.$eval('#pack-failure-report', (pre) => pre.textContent)), withoutPosition(refused.report));
    assert.equal(
      await page.$eval('#pack-stray-words', (words) => words.textContent),
      'walker_2.bmp: the pixel at x 7, y 9 is #010203, a color in neither palette.',
    );
    // On the picture drawn at its zoom: the pixel in its color, ringed.
    const drawn = await page.$eval('#pack-stray-picture', (canvas) => {
      const zoom = Number(canvas.dataset.zoom);
      const context = canvas.getContext('2d');
      const at = (x, y) => [...context.getImageData(x, y, 1, 1).data.slice(0, 3)];
      const [left, top] = [Number(canvas.dataset.x) * zoom, Number(canvas.dataset.y) * zoom];
      return { zoom, width: canvas.width, inside: at(left + zoom / 2, top + zoom / 2), ring: [at(left - 4, top), at(left - 3, top), at(left - 2, top)] };
    });
    assert.ok(drawn.zoom > 1 && drawn.width === 64 * drawn.zoom, JSON.stringify(drawn));
    assert.deepEqual(drawn.inside, [1, 2, 3]);
    // A white line in a black one, just outside the pixel.
    assert.deepEqual(drawn.ring, [[0, 0, 0], [255, 255, 255], [0, 0, 0]]);
    await page.close();
  });

  test('is given the nearest palette color by choice, as bmp2spr --nearest gives it, with the counts', { timeout: TEST_TIMEOUT }, async () => {
    const nearest = cliPack(folder, true);
    assert.equal(nearest.code, 0);
    const [, pixels, pictures, of] = / given to (\d+) pixels in (\d+) of (\d+) pictures/.exec(nearest.stderr);
    assert.deepEqual([pixels, pictures, of], ['3', '2', '6']);
    const { page, downloads } = await pageWithDownloads('nearest');
    assert.equal(await packInPage(page, picturePaths(folder), folder, true), 'packed');
    assert.deepEqual(await downloaded(downloads, 'walker.spr'), nearest.sprite);
    assert.match(await page.$eval('#pack-status', (status) => status.textContent), / Nearest colors were given to 3 pixels in 2 of 6 pictures\.$/);
    assert.equal(await page.$eval('#pack-nearest-line', (line) => line.textContent), nearest.stderr.trim());
    await page.close();
  });
});

// bmp2spr takes the names that spr2bmp writes as the file system matches
// names: here WALKER_0.BMP is a picture of no sprite file, neither
// walker.spr's nor WALKER.spr's, so the page takes it for none, chosen or
// in a zip, where a rule of its own took it and bmp2spr then said that
// WALKER_0.bmp was missing.
test('takes no picture whose name bmp2spr does not take, such as WALKER_0.BMP', { timeout: TEST_TIMEOUT }, async () => {
  const source = sampleFolder('upper-case');
  assert.equal(runCli(source, SAMPLE).code, 0);
  rmSync(join(source, 'walker.spr'));
  const pictures = {};
  for (const name of readdirSync(source).filter((name) => name.endsWith('.bmp'))) pictures[name] = readFileSync(join(source, name));
  const upper = pictureFolder('upper-case-pictures', Object.fromEntries(Object.entries(pictures).map(([name, bytes]) => [name.toUpperCase(), bytes])));
  const cli = spawnSync(BMP2SPR, ['WALKER.spr', 'low.pal', 'high.pal'], { cwd: upper });
  assert.match(cli.stdout.toString(), /^Missing picture WALKER_0\.bmp\.\r$/m);

  const { page, downloads } = await pageWithDownloads('upper-case');
  await (await page.$('#pack-pictures')).uploadFile(...readdirSync(upper).filter((name) => name.endsWith('.BMP')).map((name) => join(upper, name)));
  // Once the tool has said which of them are pictures: none, or all.
  await page.waitForFunction(() => document.getElementById('pack-placed').textContent + document.getElementById('pack-pictures-name').textContent !== '');
  assert.match(await page.$eval('#pack-placed', (placed) => placed.textContent), /^WALKER_0\.BMP: not used, neither a picture, a zip nor a palette\./);
  assert.equal(await page.$eval('#pack-pictures-name', (name) => name.textContent), '');
  await page.click('#pack-start');
  await page.waitForFunction(() => document.getElementById('pack-status').textContent.startsWith('Choose the pictures first'));

  const zip = join(upper, 'walker.zip');
  writeFileSync(zip, zipOf({ ...pictures, 'WALKER_0.BMP': pictures['walker_0.bmp'] }));
  assert.equal(await packInPage(page, [zip], upper), 'packed');
  assert.deepEqual(await downloaded(downloads, 'walker.spr'), cliPack(pictureFolder('upper-case-cli', pictures)).sprite);
  assert.equal(await page.$eval('#pack-taken', (list) => list.textContent), 'walker.zip: 6 pictures; not used, as not pictures at the top of the zip: WALKER_0.BMP');
  await page.close();
});

test('a missing picture is shown with the report of bmp2spr, naming it', { timeout: TEST_TIMEOUT }, async () => {
  const source = sampleFolder('missing');
  assert.equal(runCli(source, SAMPLE).code, 0);
  rmSync(join(source, 'walker_3.bmp'));
  rmSync(join(source, 'walker.spr'));
  const refused = cliPack(source);
  assert.equal(refused.code, 1);
  const { page } = await pageWithDownloads('missing');
  assert.equal(await packInPage(page, picturePaths(source), source), 'failed');
  assert.equal(withoutPosition(await page.$eval('#pack-failure-report', (pre) => pre.textContent)), withoutPosition(refused.report));
  assert.equal(
    await page.$eval('#pack-failure-words', (words) => words.textContent),
    'The picture walker_3.bmp is missing: every picture from _0 up to the last must be given.',
  );
  assert.equal(await page.$eval('#pack-stray', (figure) => figure.hidden), true);
  await page.close();
});

// The PNG pictures that the page exports of the sample's frames give back,
// packed by the page, alone or in a zip, and by bmp2spr, the sprite file
// that bmp2spr packs of spr2bmp's BMP pictures, byte for byte.
test('packs the PNG pictures that the page exports into the sprite file of the BMP ones', { timeout: TEST_TIMEOUT }, async () => {
  const source = sampleFolder('png-source');
  assert.equal(runCli(source, SAMPLE).code, 0);
  const expected = cliPack(source);
  assert.equal(expected.code, 0, expected.report);
  const { page, downloads } = await pageWithDownloads('png-exported');
  await (await page.$('#any-files')).uploadFile(...SAMPLE.map((name) => join(SOURCE_DIR, 'examples', name)));
  assert.equal(await waitForOutcome(page), 'opened');
  const pictures = {};
  for (let frame = 0; frame < 6; frame++) {
    await page.click(`.cell[data-frame="${frame}"]`);
    await page.click('#download-png');
    pictures[`walker_${frame}.png`] = await downloaded(downloads, `walker_${frame}.png`);
  }
  const cli = cliPack(pictureFolder('png-pictures', pictures));
  assert.equal(cli.code, 0, cli.report);
  assert.deepEqual(cli.sprite, expected.sprite);
  for (const [what, given] of [
    ['pictures', pictures],
    ['zip', { 'walker.zip': zipOf(pictures) }],
  ]) {
    const folder = pictureFolder(`png-${what}-given`, given);
    const packing = await pageWithDownloads(`png-${what}-packed`);
    const files = Object.keys(given).map((name) => join(folder, name));
    assert.equal(await packInPage(packing.page, files, folder), 'packed', what);
    assert.deepEqual(await downloaded(packing.downloads, 'walker.spr'), expected.sprite, what);
    await packing.page.close();
  }
  await page.close();
});

describe('sprite sheets', () => {
  let sheet; // {name: bytes}: the page's own export of the sample's sheet, with its JSON

  before(async () => {
    const { page, downloads } = await pageWithDownloads('sheet-export');
    await (await page.$('#any-files')).uploadFile(...SAMPLE.map((name) => join(SOURCE_DIR, 'examples', name)));
    assert.equal(await waitForOutcome(page), 'opened');
    await press(page, '#download-sheet');
    sheet = {};
    for (const name of ['walker_sheet.png', 'walker_sheet.json']) sheet[name] = await downloaded(downloads, name);
    await page.close();
  });

  // bmp2spr --sheet run on a folder of the sheet, its JSON as `json`.
  function cliSheet(name, json) {
    const folder = pictureFolder(name, { ...sheet, 'walker_sheet.json': json });
    const run = spawnSync(BMP2SPR, ['--sheet', 'walker_sheet.json', 'walker.spr', 'low.pal', 'high.pal'], { cwd: folder });
    return { folder, code: run.status, report: run.stdout.toString(), sprite: run.status === 0 ? readFileSync(join(folder, 'walker.spr')) : null };
  }

  test('packs the sheet that the page exports, with its JSON and as their zip, as bmp2spr --sheet does', { timeout: TEST_TIMEOUT }, async () => {
    const expected = cliSheet('sheet', sheet['walker_sheet.json']);
    assert.equal(expected.code, 0, expected.report);
    // The sheet gives what the sample's pictures give.
    const pictures = sampleFolder('sheet-pictures');
    assert.equal(runCli(pictures, SAMPLE).code, 0);
    assert.deepEqual(cliPack(pictures).sprite, expected.sprite);
    writeFileSync(join(expected.folder, 'walker.zip'), zipOf(sheet));
    for (const files of [['walker_sheet.png', 'walker_sheet.json'], ['walker.zip']]) {
      const { page, downloads } = await pageWithDownloads(`sheet-${files.length}`);
      assert.equal(await packInPage(page, files.map((file) => join(expected.folder, file)), expected.folder), 'packed');
      assert.equal(await page.$eval('#pack-name', (input) => input.value), 'walker.spr');
      assert.deepEqual(await downloaded(downloads, 'walker.spr'), expected.sprite);
      await page.close();
    }
  });

  // A sheet's picture may be larger than a frame's (1 MiB): with 2 MiB of a
  // chunk that readers pass over, in a zip, it packs as bmp2spr --sheet
  // packs it, no part of it cut at a frame's limit.
  test('packs the zip of a sheet whose picture is larger than a frame\'s picture may be', { timeout: TEST_TIMEOUT }, async () => {
    const png = sheet['walker_sheet.png'];
    const kind = Buffer.from('prVt');
    const data = Buffer.alloc(2 << 20, 7);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([kind, data])));
    const large = Buffer.concat([png.subarray(0, png.length - 12), length, kind, data, crc, png.subarray(png.length - 12)]);
    const expected = cliSheet('sheet-large', sheet['walker_sheet.json']);
    assert.equal(expected.code, 0, expected.report);
    writeFileSync(join(expected.folder, 'walker_sheet.png'), large);
    const cli = spawnSync(BMP2SPR, ['--sheet', 'walker_sheet.json', 'walker.spr', 'low.pal', 'high.pal'], { cwd: expected.folder });
    assert.equal(cli.status, 0, cli.stdout.toString());
    assert.deepEqual(readFileSync(join(expected.folder, 'walker.spr')), expected.sprite);
    writeFileSync(join(expected.folder, 'walker.zip'), zipOf({ 'walker_sheet.png': large, 'walker_sheet.json': sheet['walker_sheet.json'] }));
    const { page, downloads } = await pageWithDownloads('sheet-large');
    assert.equal(await packInPage(page, [join(expected.folder, 'walker.zip')], expected.folder), 'packed');
    assert.deepEqual(await downloaded(downloads, 'walker.spr'), expected.sprite);
    await page.close();
  });

  test('a sheet whose JSON does not lay out one sprite file is reported as bmp2spr reports it', { timeout: TEST_TIMEOUT }, async () => {
    const layout = JSON.parse(sheet['walker_sheet.json']);
    layout.frames['walker_3.png'].rotated = true;
    const refused = cliSheet('sheet-rotated', JSON.stringify(layout));
    assert.equal(refused.code, 1);
    assert.match(refused.report, /"walker_3\.png" is rotated/);
    const { page } = await pageWithDownloads('sheet-rotated');
    assert.equal(await packInPage(page, ['walker_sheet.png', 'walker_sheet.json'].map((file) => join(refused.folder, file)), refused.folder), 'failed');
    assert.equal(withoutPosition(await page.$eval('#pack-failure-report', (pre) => pre.textContent)), withoutPosition(refused.report));
    assert.match(await page.$eval('#pack-failure-words', (words) => words.textContent), /^The tool could not take the sprite sheet walker_sheet\.json: /);
    await page.close();
  });
});
