// The pixel inspector: what a pixel of the preview is, pointed at with the
// mouse or a finger, or chosen by its x and y from the keyboard. Its palette
// index is taken from the frame's block as the tool reads it, never guessed
// from its color, as two palette entries may paint one color; then that
// color as the tool paints it, and where the pixel falls in the block, or
// that it is background, outside the block.

import { colorWords } from './palette_view.js';

export class PixelInspector {
  // canvas: the preview; x, y: the inputs of the pixel's place; readout:
  // where it is said; mark: what outlines the pixel on the preview;
  // indicesOf(frame): the promise of {bytes}, the indices of the frame's
  // block (frameIndices); onIndex(index): the index pointed at, or null.
  constructor({ canvas, x, y, readout, mark }, indicesOf, onIndex) {
    Object.assign(this, { canvas, x, y, readout, mark, indicesOf, onIndex });
    this.painted = null;
    this.pixel = null; // {x, y}
    this.frame = null;
    const pointed = (event) => {
      const box = canvas.getBoundingClientRect();
      if (!this.width || !box.width || !box.height) return;
      const at = (offset, size, extent) => Math.min(extent - 1, Math.max(0, Math.floor((offset * extent) / size)));
      this.choose(at(event.clientX - box.left, box.width, this.width), at(event.clientY - box.top, box.height, this.height));
    };
    canvas.addEventListener('pointermove', pointed);
    canvas.addEventListener('pointerdown', pointed);
    for (const input of [x, y])
      input.addEventListener('input', () => {
        const [left, top] = [x, y].map((field) => field.valueAsNumber);
        if (Number.isInteger(left) && Number.isInteger(top) && left >= 0 && top >= 0 && left < this.width && top < this.height)
          this.choose(left, top, false);
      });
  }

  // The colors of the files opened, as the tool paints them.
  colors(painted) {
    this.painted = painted;
    this.say();
  }

  // The frame shown in the preview: its number, its block {left, top,
  // columns, rows} and the canvas's size. A pixel chosen stays chosen from
  // frame to frame while it is on the canvas.
  show(frame, entry, width, height) {
    if (width !== this.width || height !== this.height) {
      this.width = width;
      this.height = height;
      this.x.max = `${width - 1}`;
      this.y.max = `${height - 1}`;
      if (this.pixel && (this.pixel.x >= width || this.pixel.y >= height)) this.pixel = null;
    }
    this.frame = frame;
    this.entry = entry;
    this.indices = null;
    this.asked = null;
    // Said anew for each frame, but read out only when a pixel is chosen,
    // not at every frame that the player shows.
    this.readout.setAttribute('aria-live', 'off');
    this.say();
  }

  choose(x, y, fromPointer = true) {
    if (this.pixel && this.pixel.x === x && this.pixel.y === y) return;
    this.pixel = { x, y };
    this.readout.setAttribute('aria-live', 'polite');
    if (fromPointer) {
      this.x.value = `${x}`;
      this.y.value = `${y}`;
    }
    this.say();
  }

  // Says what the pixel chosen is, once the frame's indices are there,
  // which are asked for the first time they are needed.
  say() {
    const { pixel, entry } = this;
    this.mark.hidden = !pixel || this.frame === null;
    if (!pixel || this.frame === null) {
      this.readout.textContent = 'Point at a pixel of the frame, or give its x and y.';
      this.onIndex(null);
      return;
    }
    this.placeMark();
    const place = `Pixel ${pixel.x}, ${pixel.y}`;
    const block = `the block (${entry.columns} × ${entry.rows} at ${entry.left}, ${entry.top})`;
    const column = pixel.x - entry.left;
    const row = pixel.y - entry.top;
    const inside = column >= 0 && row >= 0 && column < entry.columns && row < entry.rows;
    if (!this.indices && inside) this.ask();
    if (!this.painted || (inside && !this.indices)) {
      this.readout.textContent = `${place}: …`;
      return;
    }
    if (this.indices === 'unread') {
      this.readout.textContent = `${place}: the tool could not read the frame's block.`;
      this.onIndex(null);
      return;
    }
    // Outside the block the canvas is the background, which index 0 paints.
    if (!inside) {
      this.readout.textContent = `${place}: background, ${colorWords(this.painted, 0)}, outside ${block}.`;
      this.onIndex(null);
      return;
    }
    const index = this.indices[row * entry.columns + column];
    const what = index === 0 ? 'index 0, see-through: the background' : `index ${index}`;
    this.readout.textContent = `${place}: ${what}, ${colorWords(this.painted, index)}, column ${column}, row ${row} of ${block}.`;
    this.onIndex(index);
  }

  ask() {
    if (this.asked !== null) return;
    const frame = this.frame;
    const entry = this.entry;
    this.asked = frame;
    const answered = (indices) => {
      if (this.frame !== frame || this.entry !== entry) return;
      this.indices = indices;
      this.say();
    };
    this.indicesOf(frame).then(({ bytes }) => answered(bytes), () => answered('unread'));
  }

  // The mark over the pixel, placed in proportion, so that it stays on it
  // at any zoom and whatever size the preview is shown at.
  placeMark() {
    const { style } = this.mark;
    style.left = `${(100 * this.pixel.x) / this.width}%`;
    style.top = `${(100 * this.pixel.y) / this.height}%`;
    style.width = `${100 / this.width}%`;
    style.height = `${100 / this.height}%`;
  }
}
