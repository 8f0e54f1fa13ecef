// Which part of the page the files dropped or chosen together are for:
// pictures (NAME_N.bmp or .png) and zips of them are for packing, with the
// palettes dropped beside them; a sprite file and its palettes, and
// anything else, are for the frames. A sprite file dropped with pictures
// keeps the palettes for the frames, and a single file dropped on a slot of
// the frames is that slot's, whatever its name.

import { isSheetFile } from '../formats/sheet.js';

const PICTURE = /\.(bmp|png)$/i;
const ZIP = /\.zip$/i;
const SPRITE_FILE = /\.spr$/i;

// Whether a file is a picture or a zip of pictures, by its name.
export const forPacking = (file) => PICTURE.test(file.name) || ZIP.test(file.name) || isSheetFile(file.name);

// What a file sent to packing is there as, in words.
export const packedAs = (file) => (ZIP.test(file.name) ? 'a zip of pictures' : PICTURE.test(file.name) ? 'a picture' : 'a file beside the pictures');

// {frames: [File], pack: [File]}, for `files` dropped on `slot` if given.
export function routeFiles(files, slot = null) {
  if (slot && files.length === 1) return { frames: files, pack: [] };
  const pack = files.filter(forPacking);
  const rest = files.filter((file) => !forPacking(file));
  if (!pack.length || rest.some((file) => SPRITE_FILE.test(file.name))) return { frames: rest, pack };
  return { frames: [], pack: files };
}
