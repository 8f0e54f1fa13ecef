// The page's design as a user meets it, in light and dark, with a mouse on a
// desktop and a finger on a phone: every control large enough to hit, the
// preview on a phone's first screen, nothing scrolling sideways, the focus
// always drawn, each file's button saying its file, and no axe violation,
// contrast included, in either scheme. Takes the guide's pictures of the
// page (SCREENSHOT_DIR/NAME-BROWSER.png, NAME: screenshot, dark, phone).
//
// SCREENSHOT_DIR: where the pictures go; the others as page_session.mjs
// takes them.

import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { openPage, startBrowser } from './browser.mjs';
import { SAMPLE, SOURCE_DIR, TEST_TIMEOUT, session, useSession, waitForOutcome } from './page_session.mjs';

const { SCREENSHOT_DIR } = process.env;
const BROWSER = process.env.BROWSER ?? 'chromium';
const AXE = readFileSync(join(SOURCE_DIR, 'web', 'tests', 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');

useSession();

// The browsers that Firefox needs, one for each scheme and pointer, as its
// preferences say them; closed after the last test.
const firefoxes = new Map();
after(async () => {
  for (const browser of firefoxes.values()) await browser.close();
}, { timeout: TEST_TIMEOUT });

// The page in a color scheme, with a mouse ('fine') or a finger ('coarse'),
// in a window of width x height, its downloads in a folder of its own: in
// Chromium by its emulation of both, in Firefox in a browser whose
// preferences say them.
async function pageAs({ scheme, pointer, width, height }) {
  let browser = session.browser;
  if (BROWSER === 'firefox') {
    const key = `${scheme} ${pointer}`;
    if (!firefoxes.has(key))
      firefoxes.set(
        key,
        await startBrowser({
          'layout.css.prefers-color-scheme.content-override': scheme === 'dark' ? 0 : 1,
          // Coarse, or fine with hover.
          'ui.primaryPointerCapabilities': pointer === 'coarse' ? 1 : 6,
        }),
      );
    browser = firefoxes.get(key);
  }
  const { page } = await openPage(browser.browser, session.server.url, mkdtempSync(join(session.work, 'downloads-')));
  if (BROWSER === 'firefox') await page.setViewport({ width, height, deviceScaleFactor: 1 });
  else {
    await page.setViewport({ width, height, deviceScaleFactor: 1, hasTouch: pointer === 'coarse', isMobile: pointer === 'coarse' });
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
  }
  assert.deepEqual(
    await page.evaluate(() => [matchMedia('(prefers-color-scheme: dark)').matches, matchMedia('(pointer: coarse)').matches]),
    [scheme === 'dark', pointer === 'coarse'],
  );
  return page;
}

async function openSample(page) {
  await (await page.$('#any-files')).uploadFile(...SAMPLE.map((name) => join(SOURCE_DIR, 'examples', name)));
  assert.equal(await waitForOutcome(page), 'opened');
  await page.waitForFunction(() => !document.querySelector('.cell[aria-busy]'));
}

// Every control shown that is smaller than `least` CSS pixels either way,
// as "what: width x height". A box or a choice is hit by its label, a
// file's hidden chooser by its button.
const smallControls = (page, least) =>
  page.evaluate((least) => {
    const controls = document.querySelectorAll('button, select, input, summary, a[href], [role="button"], .file-button');
    const small = [];
    for (const control of controls) {
      if (control.classList.contains('file-input') || !control.checkVisibility({ visibilityProperty: true })) continue;
      const target = control.matches('input[type="checkbox"], input[type="radio"]') ? control.closest('label') ?? control : control;
      const { width, height } = target.getBoundingClientRect();
      if (width < least - 0.01 || height < least - 0.01)
        small.push(`${control.id || control.textContent.trim().slice(0, 30) || control.outerHTML.slice(0, 60)}: ${width.toFixed(1)} x ${height.toFixed(1)}`);
    }
    return small;
  }, least);

const axeViolations = async (page) => {
  if (!(await page.evaluate(() => typeof window.axe !== 'undefined'))) await page.evaluate(AXE);
  return page.evaluate(async () =>
    (await window.axe.run()).violations.map((v) => `${v.id}: ${v.nodes.map((n) => `${n.target} ${n.failureSummary}`).join('; ')}`),
  );
};

// The states that show more controls than the frames opened: the menu of
// exports, the palette with its indices, the rule of the files.
const STATES = [
  { what: 'opened', enter: async () => {} },
  { what: 'the exports menu open', enter: (page) => page.click('#export-menu > summary') },
  {
    what: 'the palette opened and the rule shown',
    enter: async (page) => {
      await page.keyboard.press('Escape');
      // A strip of the colors alone, then each over its index.
      const indices = () => page.$eval('#low-colors li:nth-child(2) > [aria-hidden]', (number) => number.checkVisibility());
      assert.equal(await indices(), false);
      await page.click('#palette-toggle');
      assert.equal(await indices(), true);
      assert.equal(await page.$eval('#palette-toggle', (button) => button.getAttribute('aria-expanded')), 'true');
      await page.click('#rule-box > summary');
    },
  },
];

describe('the page in both schemes, with a mouse and a finger', () => {
  const cases = [
    { scheme: 'light', pointer: 'fine', width: 1280, height: 800, least: 24, shot: 'screenshot' },
    { scheme: 'dark', pointer: 'fine', width: 1280, height: 800, least: 24, shot: 'dark' },
    // A narrow window with a mouse, whose scroll bar takes room.
    { scheme: 'light', pointer: 'fine', width: 375, height: 667, least: 24 },
    { scheme: 'light', pointer: 'coarse', width: 375, height: 667, least: 44, shot: 'phone' },
    { scheme: 'dark', pointer: 'coarse', width: 375, height: 667, least: 44 },
  ];
  for (const { scheme, pointer, width, height, least, shot } of cases) {
    test(`${scheme}, ${pointer} pointer, ${width} x ${height}: controls of ${least} px or more, no sideways scrolling, no axe violation`, { timeout: TEST_TIMEOUT }, async () => {
      const page = await pageAs({ scheme, pointer, width, height });
      // Designed for the scheme: light text on a dark page, or dark on light.
      const [text, background] = await page.evaluate(() => {
        const style = getComputedStyle(document.documentElement);
        const luminance = (color) => {
          const [r, g, b] = color.match(/[\d.]+/g).map(Number);
          return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
        };
        return [luminance(style.color), luminance(style.backgroundColor)];
      });
      if (scheme === 'dark') assert.ok(text > 0.8 && background < 0.15, `text ${text}, background ${background}`);
      else assert.ok(text < 0.2 && background > 0.85, `text ${text}, background ${background}`);
      assert.deepEqual(await smallControls(page, least), [], 'before a file is opened');
      await openSample(page);
      if (shot) await page.screenshot({ path: join(SCREENSHOT_DIR, `${shot}-${BROWSER}.png`) });
      if (width <= 375) {
        // The preview whole on the first screen.
        const [top, bottom] = await page.$eval('#current-picture', (canvas) => {
          const box = canvas.getBoundingClientRect();
          return [box.top, box.bottom];
        });
        assert.ok(top >= 0 && bottom <= height, `the preview from ${top} to ${bottom} px`);
      }
      for (const { what, enter } of STATES) {
        await enter(page);
        assert.deepEqual(await smallControls(page, least), [], what);
        assert.equal(await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth), 0, `${what}: the page scrolls sideways`);
        assert.deepEqual(await axeViolations(page), [], what);
      }
      await page.close();
    });
  }
});

// A failure with a notice above it: a palette of 100 bytes and none for the
// high one, opened.
test('a failure and a notice read in either scheme, with no axe violation', { timeout: TEST_TIMEOUT }, async () => {
  const folder = mkdtempSync(join(session.work, 'failure-'));
  writeFileSync(join(folder, 'low.pal'), readFileSync(join(SOURCE_DIR, 'examples', 'low.pal')).subarray(0, 100));
  for (const scheme of ['light', 'dark']) {
    const page = await pageAs({ scheme, pointer: 'fine', width: 1280, height: 800 });
    await (await page.$('#sprite-file')).uploadFile(join(SOURCE_DIR, 'examples', 'walker.spr'));
    await (await page.$('#low-file')).uploadFile(join(folder, 'low.pal'));
    await page.click('#open');
    assert.equal(await waitForOutcome(page), 'failed');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('notices').hidden, document.getElementById('failure').hidden]), [false, false]);
    assert.deepEqual(await axeViolations(page), [], scheme);
    await page.close();
  }
});

test('the focus is drawn on every control that Tab reaches, and on a file chooser its button', { timeout: TEST_TIMEOUT }, async () => {
  const page = await pageAs({ scheme: 'light', pointer: 'fine', width: 1280, height: 800 });
  await openSample(page);
  const seen = [];
  for (let step = 0; step < 200; step++) {
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => {
      const active = document.activeElement;
      if (!active || active === document.body) return null;
      const drawn = active.classList.contains('file-input') ? active.nextElementSibling : active;
      const style = getComputedStyle(drawn);
      return { name: active.id || active.textContent.trim().slice(0, 30), outline: style.outlineStyle, width: parseFloat(style.outlineWidth) };
    });
    if (focused === null || seen.some(({ name }) => name === focused.name)) break;
    seen.push(focused);
  }
  // Every kind of control is among them: the files, the toolbar, the grid,
  // the palette and the pack.
  for (const name of ['sprite-file', 'sprite-move', 'any-files', 'zoom', 'onion', 'play', 'speed', 'grid', 'download-one', 'palette-toggle', 'pack-pictures', 'pack-start'])
    assert.ok(seen.some((focused) => focused.name === name), `${name} is never focused by Tab`);
  const undrawn = seen.filter(({ outline, width }) => outline === 'none' || width < 2);
  assert.deepEqual(undrawn, []);
  await page.close();
});

test('each file button says the file it holds, and none says "No file chosen" beside it', { timeout: TEST_TIMEOUT }, async () => {
  const page = await pageAs({ scheme: 'light', pointer: 'fine', width: 1280, height: 800 });
  // The browser's own chooser, which says "No file chosen" whatever was
  // dropped, is never shown: its button says what the slot holds.
  const buttons = () =>
    page.$$eval('input[type="file"]', (inputs) =>
      inputs.map((input) => {
        const { width, height } = input.getBoundingClientRect();
        const label = document.querySelector(`label[for="${input.id}"]`);
        const chosen = label.querySelector('.chosen, .pack-chosen');
        return { id: input.id, shown: width > 1 || height > 1, label: label.checkVisibility(), chosen: chosen?.textContent ?? null, empty: chosen ? getComputedStyle(chosen, '::before').content : null };
      }),
    );
  for (const button of await buttons()) {
    assert.equal(button.shown, false, `${button.id}: the browser's chooser is shown`);
    assert.equal(button.label, true, `${button.id}: no button of its own`);
    if (button.chosen !== null) assert.equal(button.empty, '"none chosen"', button.id);
  }
  await openSample(page);
  const chosen = Object.fromEntries((await buttons()).map(({ id, chosen }) => [id, chosen]));
  assert.deepEqual(chosen, { 'sprite-file': 'walker.spr', 'low-file': 'low.pal', 'high-file': 'high.pal', 'any-files': null, 'pack-pictures': '', 'pack-low': '', 'pack-high': '' });
  await page.close();
});

test('the menu of exports opens from the keyboard, closes on Escape and once a choice is made, the focus back on it', { timeout: TEST_TIMEOUT }, async () => {
  const page = await pageAs({ scheme: 'light', pointer: 'fine', width: 1280, height: 800 });
  await openSample(page);
  const state = () => page.evaluate(() => [document.getElementById('export-menu').open, document.activeElement.id || document.activeElement.tagName]);
  await page.focus('#export-menu > summary');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Tab');
  assert.deepEqual(await state(), [true, 'download-all']);
  await page.keyboard.press('Escape');
  assert.deepEqual(await state(), [false, 'SUMMARY']);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  assert.deepEqual(await state(), [false, 'SUMMARY']);
  await page.waitForFunction(() => /^walker\.gif: /.test(document.getElementById('status').textContent));
  await page.close();
});
