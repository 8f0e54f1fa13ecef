// Which file is the sprite file and which the palettes, for files dropped
// or chosen together. The rule, as the page states it:
//   1. the extension: .spr is a sprite file, .pal a palette;
//   2. a whole word of the name: "low" or "lo" is the low palette, "high"
//      or "hi" the high one;
//   3. the size: a palette is 384 bytes, so a file of another size is a
//      sprite file;
//   4. then the order of the names: the first palette left is the low one.
// A substring tells nothing: "yellow.spr" and "highway.spr" are sprite
// files.

// Each role in the words the page says it in.
export const ROLE_WORDS = { sprite: 'sprite file', low: 'low palette', high: 'high palette' };

// The bytes of a palette: 128 colors of red, green and blue.
export const PALETTE_SIZE = 384;

export const RULE =
  `The sprite file and the palettes are told apart by their extension (.spr, .pal), then by a whole word of the name (low, high), then by size (a palette is ${PALETTE_SIZE} bytes), then in the order of their names.`;

function words(name) {
  return name
    .replace(/\.[^.]*$/, '')
    .toLowerCase()
    .split(/[^a-z0-9]+|(?<=[a-z])(?=[0-9])|(?<=[0-9])(?=[a-z])/);
}

// What a file looks like by itself: {kind: 'sprite' or 'palette', palette:
// 'low', 'high' or null, why}.
function look(file) {
  const extension = /\.([^.]*)$/.exec(file.name)?.[1].toLowerCase();
  const said = words(file.name);
  const word = said.includes('low') || said.includes('lo') ? 'low' : said.includes('high') || said.includes('hi') ? 'high' : null;
  if (extension === 'spr') return { kind: 'sprite', palette: null, why: 'its extension, .spr' };
  const palette = extension === 'pal' || (extension !== 'spr' && word !== null) || file.size === PALETTE_SIZE;
  if (!palette) return { kind: 'sprite', palette: null, why: `its size, ${file.size} bytes, not a palette's ${PALETTE_SIZE}` };
  if (word) return { kind: 'palette', palette: word, why: `the word "${said.find((w) => ['low', 'lo', 'high', 'hi'].includes(w))}" in its name` };
  return { kind: 'palette', palette: null, why: extension === 'pal' ? 'its extension, .pal' : `its size, ${PALETTE_SIZE} bytes` };
}

const byName = (a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);

// Places `files` in the three slots. `taken`: the roles that already hold
// a file, which a file whose role only the order would tell does not take
// from them while another slot of its kind is free. Returns {placed: [{file,
// role, why}], unused: [{file, why}]}.
export function placeFiles(files, taken = new Set()) {
  const placed = [];
  const unused = [];
  const filled = new Set();
  const looks = [...files].sort(byName).map((file) => ({ file, ...look(file) }));
  const put = (entry, role, why) => {
    placed.push({ file: entry.file, role, why });
    filled.add(role);
  };
  for (const entry of looks.filter((e) => e.kind === 'sprite')) {
    if (!filled.has('sprite')) put(entry, 'sprite', entry.why);
    else unused.push({ file: entry.file, why: 'a second sprite file' });
  }
  for (const entry of looks.filter((e) => e.palette)) {
    if (!filled.has(entry.palette)) put(entry, entry.palette, entry.why);
    else unused.push({ file: entry.file, why: `a second ${entry.palette} palette` });
  }
  const untold = looks.filter((e) => e.kind === 'palette' && !e.palette);
  for (const entry of untold) {
    const free = ['low', 'high'].filter((role) => !filled.has(role));
    const empty = free.filter((role) => !taken.has(role));
    // Alone, a palette whose name tells neither goes where there is room;
    // where both palettes are there already, it is not clear which it is.
    const role = untold.length > 1 || free.length === 1 ? free[0] : empty[0];
    if (role) put(entry, role, `${entry.why}, and the order of the names`);
    else unused.push({ file: entry.file, why: 'a palette whose name does not tell which: drop it on its slot' });
  }
  return { placed, unused };
}
