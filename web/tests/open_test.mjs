// Opening files in the page, in headless Chromium (or Firefox,
// BROWSER=firefox): chosen or dropped, the slots they take by the rule the
// page states, palettes swapped, a file moved to another slot, and a file
// edited since it was opened, each against the command-line tool.
//
// The environment as page_session.mjs takes it.

import assert from 'node:assert/strict';
import { copyFileSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { openPage } from './browser.mjs';
import {
  SAMPLE,
  SOURCE_DIR,
  TEST_TIMEOUT,
  downloadPicture,
  dropFiles,
  example,
  pageWithDownloads,
  runCli,
  sampleFolder,
  session,
  sha256,
  useSession,
  waitForOutcome,
  wanderingSprite,
} from './page_session.mjs';

useSession();

test('swaps palettes chosen the wrong way round', { timeout: TEST_TIMEOUT }, async () => {
  const expected = runCli(sampleFolder('cli-swap'), SAMPLE);
  const { page, downloads } = await pageWithDownloads('swap');
  const examples = join(SOURCE_DIR, 'examples');
  await (await page.$('#sprite-file')).uploadFile(join(examples, 'walker.spr'));
  await (await page.$('#low-file')).uploadFile(join(examples, 'high.pal'));
  await (await page.$('#high-file')).uploadFile(join(examples, 'low.pal'));
  assert.equal(await waitForOutcome(page), 'opened');
  const swapped = await downloadPicture(page, downloads, 0);
  assert.notEqual(sha256(swapped.bytes), expected.pictures['walker_0.bmp']);
  rmSync(join(downloads, swapped.name));
  await page.evaluate(() => delete document.body.dataset.state);
  await page.click('#swap');
  assert.equal(await waitForOutcome(page), 'opened');
  const picture = await downloadPicture(page, downloads, 0);
  assert.equal(sha256(picture.bytes), expected.pictures['walker_0.bmp']);
  await page.close();
});

test('takes the files dropped on it', { timeout: TEST_TIMEOUT }, async () => {
  const { page } = await openPage(session.browser.browser, session.server.url);
  const files = SAMPLE.map((name) => ({ name, bytes: [...readFileSync(join(SOURCE_DIR, 'examples', name))] }));
  await page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const { name, bytes } of files) transfer.items.add(new File([new Uint8Array(bytes)], name));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files.reverse());
  assert.equal(await waitForOutcome(page), 'opened');
  assert.deepEqual(
    await page.$$eval('.chosen', (spans) => spans.map((span) => span.textContent)),
    ['walker.spr', 'low.pal', 'high.pal'],
  );
  await page.close();
});

describe('files dropped together take their slots by the stated rule', () => {
  const bytes = { spr: example('walker.spr'), pal: example('low.pal') };
  const cases = [
    { names: ['yellow.spr', 'low.pal', 'high.pal'], slots: ['yellow.spr', 'low.pal', 'high.pal'] },
    { names: ['b_high.pal', 'highway.spr', 'a_low.pal'], slots: ['highway.spr', 'a_low.pal', 'b_high.pal'] },
    { names: ['colors2.pal', 'walker.spr', 'colors1.pal'], slots: ['walker.spr', 'colors1.pal', 'colors2.pal'] },
    // By size where the extensions tell nothing.
    { names: ['sprite', 'palette-b', 'palette-a'], slots: ['sprite', 'palette-a', 'palette-b'], sizes: { sprite: 'spr' } },
  ];
  for (const { names, slots, sizes = {} } of cases) {
    test(names.join(', '), { timeout: TEST_TIMEOUT }, async () => {
      const { page } = await openPage(session.browser.browser, session.server.url);
      await dropFiles(page, names.map((name) => ({ name, bytes: bytes[sizes[name] ?? (name.endsWith('.spr') ? 'spr' : 'pal')] })));
      assert.equal(await waitForOutcome(page), 'opened');
      assert.deepEqual(await page.$$eval('.chosen', (spans) => spans.map((span) => span.textContent)), slots);
      assert.equal(await page.$$eval('#placed li', (items) => items.length), 3);
      await page.close();
    });
  }

  // A palette whose name tells neither, dropped alone: into the slot that
  // no palette holds, never over one that does.
  for (const { first, slots, placed } of [
    { first: ['low.pal'], slots: ['', 'low.pal', 'colors.pal'], placed: ['low.pal: the low palette, by the word "low" in its name.', 'colors.pal: the high palette, by its extension, .pal, and the order of the names.'] },
    { first: ['high.pal'], slots: ['', 'colors.pal', 'high.pal'], placed: ['colors.pal: the low palette, by its extension, .pal, and the order of the names.', 'high.pal: the high palette, by the word "high" in its name.'] },
    {
      first: SAMPLE,
      slots: SAMPLE,
      placed: [
        'walker.spr: the sprite file, by its extension, .spr.',
        'low.pal: the low palette, by the word "low" in its name.',
        'high.pal: the high palette, by the word "high" in its name.',
        'colors.pal: not used, a palette whose name does not tell which: drop it on its slot.',
      ],
    },
  ]) {
    test(`colors.pal dropped alone after ${first.join(', ')}`, { timeout: TEST_TIMEOUT }, async () => {
      const { page } = await openPage(session.browser.browser, session.server.url);
      await dropFiles(page, first.map((name) => ({ name, bytes: example(name) })));
      await dropFiles(page, [{ name: 'colors.pal', bytes: example('high.pal') }]);
      assert.deepEqual(await page.$$eval('.chosen', (spans) => spans.map((span) => span.textContent)), slots);
      assert.deepEqual(await page.$$eval('#placed li', (items) => items.map((item) => item.textContent)), placed);
      await page.close();
    });
  }

  test('a sprite file dropped alone on an open sprite takes only its slot', { timeout: TEST_TIMEOUT }, async () => {
    const { page } = await openPage(session.browser.browser, session.server.url);
    await dropFiles(page, SAMPLE.map((name) => ({ name, bytes: example(name) })));
    assert.equal(await waitForOutcome(page), 'opened');
    await page.evaluate(() => delete document.body.dataset.state);
    await dropFiles(page, [{ name: 'yellow.spr', bytes: example('walker.spr') }]);
    assert.equal(await waitForOutcome(page), 'opened');
    assert.deepEqual(await page.$$eval('.chosen', (spans) => spans.map((span) => span.textContent)), ['yellow.spr', 'low.pal', 'high.pal']);
    assert.match(await page.$eval('#status', (status) => status.textContent), /^yellow\.spr: 6 frames/);
    await page.close();
  });

  // After the three are dropped, one slot changed: the list of where each
  // file went says where each is now.
  for (const { what, change, slots, placed } of [
    {
      what: 'a file moved to another slot changes places with its file',
      change: (page) => page.select('#low-move', 'high'),
      slots: ['walker.spr', 'high.pal', 'low.pal'],
      placed: ['high.pal: the low palette, moved from the high palette.', 'low.pal: the high palette, moved from the low palette.'],
    },
    {
      what: 'the palettes swapped',
      change: (page) => page.click('#swap'),
      slots: ['walker.spr', 'high.pal', 'low.pal'],
      placed: ['high.pal: the low palette, swapped from the high palette.', 'low.pal: the high palette, swapped from the low palette.'],
    },
    {
      what: 'a palette chosen for its slot',
      change: async (page) => (await page.$('#low-file')).uploadFile(join(SOURCE_DIR, 'examples', 'high.pal')),
      slots: ['walker.spr', 'high.pal', 'high.pal'],
      placed: ['high.pal: the low palette, chosen for its slot.', 'high.pal: the high palette, by the word "high" in its name.'],
    },
    {
      what: 'a sprite file dropped on its slot',
      change: (page) => dropFiles(page, [{ name: 'other.spr', bytes: example('walker.spr') }], 'sprite'),
      slots: ['other.spr', 'low.pal', 'high.pal'],
      placed: ['other.spr: the sprite file, dropped on its slot.', 'low.pal: the low palette, by the word "low" in its name.'],
    },
  ]) {
    test(what, { timeout: TEST_TIMEOUT }, async () => {
      const { page } = await openPage(session.browser.browser, session.server.url);
      await dropFiles(page, SAMPLE.map((name) => ({ name, bytes: example(name) })));
      assert.equal(await waitForOutcome(page), 'opened');
      await change(page);
      await page.waitForFunction((slots) => [...document.querySelectorAll('.chosen')].map((span) => span.textContent).join() === slots.join(), {}, slots);
      const list = await page.$$eval('#placed li', (items) => items.map((item) => item.textContent));
      assert.equal(list.length, 3, list.join('\n'));
      for (const line of placed) assert.ok(list.includes(line), `${line} is not in\n${list.join('\n')}`);
      await page.close();
    });
  }
});

// The palettes are copied in, the sprite file is read where it is: each
// edited, as an editor saves it, to another size.
for (const { name, slot, words, edit } of [
  { name: 'low.pal', slot: '#low-file', words: /low palette low\.pal.*choose it again\.$/, edit: () => Buffer.concat([example('high.pal'), Buffer.from([1])]) },
  { name: 'walker.spr', slot: '#sprite-file', words: /sprite file walker\.spr.*choose it again\.$/, edit: () => wanderingSprite(3) },
]) {
  test(`an edited ${name} opens again, chosen again or, in Firefox, on Open`, { timeout: TEST_TIMEOUT }, async () => {
    const tag = `edited-${name.replace('.', '-')}`;
    const folder = sampleFolder(tag);
    const { page, downloads } = await pageWithDownloads(tag);
    await (await page.$('#any-files')).uploadFile(...SAMPLE.map((file) => join(folder, file)));
    assert.equal(await waitForOutcome(page), 'opened');
    writeFileSync(join(folder, name), edit());
    const expected = runCli(sampleFolder(`${tag}-cli`), SAMPLE);
    copyFileSync(join(folder, name), join(session.work, `${tag}-cli`, name));
    for (const picture of Object.keys(expected.pictures)) rmSync(join(session.work, `${tag}-cli`, picture));
    const edited = runCli(join(session.work, `${tag}-cli`), SAMPLE);
    await page.evaluate(() => delete document.body.dataset.state);
    await page.click('#open');
    if ((await waitForOutcome(page)) === 'failed') {
      // Chromium reads no file changed since it was chosen.
      assert.match(await page.$eval('#failure-words', (p) => p.textContent), words);
      await page.evaluate(() => delete document.body.dataset.state);
      await (await page.$(slot)).uploadFile(join(folder, name));
      assert.equal(await waitForOutcome(page), 'opened');
    } else assert.equal(process.env.BROWSER, 'firefox');
    const picture = await downloadPicture(page, downloads, 0);
    assert.equal(sha256(picture.bytes), edited.pictures['walker_0.bmp']);
    await page.close();
  });
}
