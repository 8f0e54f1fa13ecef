// What looks wrong about files that the tool opens all the same: it reads a
// byte past the end of a file as 0, so a short file gives pictures, only
// perhaps not those that were meant. The page says so; the pictures stay
// the tool's.

import { directoryOf, HEADER, RECORD } from './directory.js';
import { ROLE_WORDS } from './roles.js';

function bytesInWords(bytes) {
  for (const [unit, size] of [['GB', 1e9], ['MB', 1e6], ['KB', 1e3]]) if (bytes >= size) return `${(bytes / size).toFixed(1)} ${unit}`;
  return `${bytes} bytes`;
}

// What the tool makes of a palette's colors from `first` on, read from
// `size` bytes: a color is three bytes (red, green, blue), so the color that
// the end cuts lacks its last levels, read as 0, and the colors after it
// have none, which paints them black.
function shortPalette(first, size) {
  const cut = first + Math.floor(size / 3);
  const last = first + 127;
  const lacks = ['', 'its green and blue bytes', 'its blue byte'][size % 3];
  const black = lacks ? cut + 1 : cut;
  const parts = lacks ? [`color ${cut} lacks ${lacks}, read as 0`] : [];
  if (black === last) parts.push(`color ${last} reads as black`);
  else if (black < last) parts.push(`colors ${black} to ${last} read as black`);
  return parts.join(', and ');
}

// The frames from `first` to `last`, counted from 1, in words.
const framesFrom = (first, last) => (first === last ? `frame ${first} is` : `frames ${first} to ${last} are`);

// names: {sprite, low, high}, as given to the tool; sizes: the bytes of
// each as read; directory: the header and records as SpriteDirectory gives
// them, or null if the tool opened nothing; same: pairs of roles given the
// same file; paletteSize: a whole palette's bytes, as the tool reads them.
// Returns sentences.
export function noticesOf({ names, sizes, directory, same, paletteSize }) {
  const notices = [];
  for (const [one, other] of same)
    notices.push(`${names[one]} is given as both the ${ROLE_WORDS[one]} and the ${ROLE_WORDS[other]}.`);
  for (const role of ['low', 'high']) {
    const size = sizes[role];
    if (size === null || size >= paletteSize) continue;
    notices.push(
      `The ${ROLE_WORDS[role]} ${names[role]} is ${size} bytes, shorter than a palette's ${paletteSize}: ${shortPalette(role === 'low' ? 0 : 128, size)}.`,
    );
  }
  if (!directory) return notices;
  const size = sizes.sprite;
  const frames = directoryOf(directory);
  const { length: count, width, height } = frames;
  if (size < HEADER) notices.push(`The sprite file ${names.sprite} is ${size} bytes, shorter than its 4-byte header, whose missing bytes read as 0.`);
  const recorded = Math.max(0, Math.min(count, Math.ceil((size - HEADER) / RECORD)));
  if (recorded < count) {
    notices.push(
      `The header of ${names.sprite} says ${count} frames of ${width} × ${height}, ${bytesInWords(width * height ? count * (54 + 4 * width * height) : 0)} of pictures, but the file of ${size} bytes holds the records of ${recorded === 0 ? 'none of them' : `only ${recorded}`}: ${framesFrom(recorded + 1, count)} all background.`,
    );
  }
  let past = 0;
  let firstPast = -1;
  for (let frame = 0; frame < recorded; frame++) {
    const { offset, columns, rows } = frames.block(frame);
    const end = offset + columns * rows;
    if (end > size) {
      past++;
      if (firstPast < 0) firstPast = frame;
    }
  }
  if (past)
    notices.push(
      `${past} frame${past === 1 ? ' has its block' : 's have their blocks'} running past the end of ${names.sprite}, which reads as background (the first: frame ${firstPast + 1}).`,
    );
  return notices;
}
