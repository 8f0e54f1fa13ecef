// The palette view: the 256 colors as the tool paints them, each with its
// index, those of the low palette (0 to 127) and those of the high palette
// (128 to 255) in a list each. The colors are the tool's own
// (PaintedColors), so that a level past 63, which carries into the next
// channel, and index 0, always the background, show as in the pictures.

// Color `index` of the tool's painted colors, 4 bytes each (blue, green,
// red, 0): {red, green, blue, hex}.
export function paintedColor(painted, index) {
  const [blue, green, red] = painted.subarray(4 * index, 4 * index + 3);
  const hex = `#${[red, green, blue].map((level) => level.toString(16).padStart(2, '0')).join('')}`.toUpperCase();
  return { red, green, blue, hex };
}

// The color in words, as the palette view and the inspector give it.
export function colorWords(painted, index) {
  const { red, green, blue, hex } = paintedColor(painted, index);
  return `${hex} (red ${red}, green ${green}, blue ${blue})`;
}

export class PaletteView {
  // low, high: the lists of the two palettes' colors.
  constructor(low, high) {
    this.lists = [low, high];
    this.items = [];
    this.marked = null;
  }

  // Shows the colors given (PaintedColors' bytes), or none while they are
  // still to come.
  show(painted) {
    this.items = [];
    this.marked = null;
    for (const [part, list] of this.lists.entries()) {
      const items = [];
      for (let index = 128 * part; painted && index < 128 * (part + 1); index++) items.push(this.item(painted, index));
      list.replaceChildren(...items);
      this.items.push(...items);
    }
  }

  item(painted, index) {
    const item = document.createElement('li');
    const words = `${index}: ${colorWords(painted, index)}${index === 0 ? ', see-through: the background' : ''}`;
    item.title = words;
    const swatch = document.createElement('span');
    swatch.className = 'swatch';
    swatch.style.backgroundColor = paintedColor(painted, index).hex;
    const number = document.createElement('span');
    number.textContent = `${index}`;
    number.setAttribute('aria-hidden', 'true');
    const said = document.createElement('span');
    said.className = 'unseen';
    said.textContent = words;
    item.append(swatch, number, said);
    return item;
  }

  // Outlines the color of `index`, the one the inspector points at; none
  // where it is null.
  mark(index) {
    this.items[this.marked]?.classList.remove('marked');
    this.marked = index;
    this.items[index]?.classList.add('marked');
  }
}
