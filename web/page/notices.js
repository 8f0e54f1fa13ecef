// What looks wrong about files that the tool opens all the same: it reads a
// byte past the end of a file as 0, so a short file gives pictures, only
// perhaps not those that were meant. The page says so; the pictures stay
// the tool's.

import { directoryOf, HEADER, RECORD } from './directory.js';
import { PALETTE_SIZE, ROLE_WORDS } from './roles.js';

function bytesInWords(bytes) {
  for (const [unit, size] of [['GB', 1e9], ['MB', 1e6], ['KB', 1e3]]) if (bytes >= size) return `${(bytes / size).toFixed(1)} ${unit}`;
  return `${bytes} bytes`;
}

// names: {sprite, low, high}, as given to the tool; sizes: the bytes of
// each as read; directory: the header and records as SpriteDirectory gives
// them, or null if the tool opened nothing; same: pairs of roles given the
// same file. Returns sentences.
export function noticesOf({ names, sizes, directory, same }) {
  const notices = [];
  for (const [one, other] of same)
    notices.push(`${names[one]} is given as both the ${ROLE_WORDS[one]} and the ${ROLE_WORDS[other]}.`);
  for (const role of ['low', 'high']) {
    const size = sizes[role];
    if (size === null || size >= PALETTE_SIZE) continue;
    const first = (role === 'low' ? 0 : 128) + Math.floor(size / 3);
    const last = role === 'low' ? 127 : 255;
    notices.push(
      `The ${ROLE_WORDS[role]} ${names[role]} is ${size} bytes, shorter than a palette's ${PALETTE_SIZE}: colors ${first} to ${last} read as black.`,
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
      `The header of ${names.sprite} says ${count} frames of ${width} × ${height}, ${bytesInWords(width * height ? count * (54 + 4 * width * height) : 0)} of pictures, but the file of ${size} bytes holds the records of ${recorded === 0 ? 'none of them' : `only ${recorded}`}: frames ${recorded} to ${count - 1} are all background.`,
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
      `${past} frame${past === 1 ? ' has its block' : 's have their blocks'} running past the end of ${names.sprite}, which reads as background (the first: frame ${firstPast}).`,
    );
  return notices;
}
