// The frames as a grid of cells, each with its picture and its number. Only
// the rows on screen exist as elements, and a cell's picture is asked of the
// tool as the cell is made, so that a sprite file of tens of thousands of
// frames opens as fast as one of a few.

import { drawPicture } from './pictures.js';

const CAPTION = 34; // pixels under a picture for its two lines of caption
const PADDING = 12; // pixels around a picture, its border included
const NARROWEST = 84; // pixels a cell takes at least, for its caption
// The tallest the scrolling space is made. Browsers cut elements taller than
// about 17 million pixels (Firefox) or 33 million (Chromium), and 65,535
// frames at zoom 8 take 140 million; a grid taller than this scrolls over
// its rows in proportion instead.
const TALLEST = 8_000_000;

export class FrameGrid {
  // box: the scrolling element; space: the element inside it that takes
  // the grid's whole height; onSelect(frame) is called when a cell is
  // clicked; picture(frame) gives the promise of a frame's picture.
  constructor(box, space, onSelect, picture) {
    this.box = box;
    this.space = space;
    this.onSelect = onSelect;
    this.picture = picture;
    this.cells = new Map(); // frame -> element, for the rows on screen
    this.frames = { length: 0 };
    this.selected = -1;
    box.addEventListener('scroll', () => this.draw());
    new ResizeObserver(() => this.draw()).observe(box);
  }

  // Shows the frames of a run: {length, block(frame)}, the block being
  // {left, top, columns, rows}, all of width x height.
  show(frames, width, height, zoom, clear) {
    this.frames = frames;
    this.width = width;
    this.height = height;
    this.selected = Math.min(this.selected, frames.length - 1);
    this.restyle(zoom, clear);
    this.box.scrollTop = 0;
  }

  // Draws every cell again, at a new zoom or on another background.
  // clear: the color drawn transparent, or null (drawPicture).
  restyle(zoom, clear) {
    this.zoom = zoom;
    this.clear = clear;
    this.cellHeight = 0;
    this.draw();
  }

  // Sizes the cells for the zoom, smaller where a picture at that zoom
  // would be wider than the grid, as on a phone, so that the grid never
  // scrolls sideways; cells of another size are made again.
  resize() {
    const fits = Math.max(1, (this.box.clientWidth - PADDING) / this.width);
    this.shownZoom = Math.min(this.zoom, fits);
    const width = Math.max(NARROWEST, Math.floor(this.width * this.shownZoom) + PADDING);
    const height = Math.floor(this.height * this.shownZoom) + PADDING + CAPTION;
    if (width === this.cellWidth && height === this.cellHeight) return;
    this.cellWidth = width;
    this.cellHeight = height;
    for (const cell of this.cells.values()) cell.remove();
    this.cells.clear();
  }

  // Marks a frame's cell as the one chosen, the one that Tab reaches; and
  // moves the focus with the choice where it was on the grid.
  select(frame) {
    const old = this.cells.get(this.selected);
    const focused = this.box.contains(document.activeElement);
    old?.classList.remove('selected');
    old?.setAttribute('tabindex', '-1');
    this.selected = frame;
    const cell = this.cells.get(frame);
    cell?.classList.add('selected');
    cell?.setAttribute('tabindex', '0');
    if (focused) (cell ?? this.box).focus({ preventScroll: true });
  }

  // How many pixels of the grid's rows one pixel of scrolling passes: 1
  // unless the grid is taller than TALLEST.
  scale() {
    const room = this.box.clientHeight;
    const rows = Math.ceil(this.frames.length / this.columns()) * this.cellHeight;
    return rows > TALLEST ? (rows - room) / (TALLEST - room) : 1;
  }

  // Brings a frame's row on screen.
  reveal(frame) {
    const top = Math.floor(frame / this.columns()) * this.cellHeight;
    const shown = this.box.scrollTop * this.scale();
    if (top < shown || top + this.cellHeight > shown + this.box.clientHeight)
      this.box.scrollTop = top / this.scale();
  }

  columns() {
    return Math.max(1, Math.floor(this.box.clientWidth / this.cellWidth));
  }

  draw() {
    if (!this.zoom || !this.width || !this.box.clientWidth) return;
    this.resize();
    const columns = this.columns();
    const rows = Math.ceil(this.frames.length / columns);
    this.space.style.height = `${Math.min(rows * this.cellHeight, TALLEST)}px`;
    // The top of the rows on screen, and where the space puts it.
    const shown = this.box.scrollTop * this.scale();
    this.shift = this.box.scrollTop - shown;
    const firstRow = Math.floor(shown / this.cellHeight);
    const lastRow = Math.min(rows, Math.ceil((shown + this.box.clientHeight) / this.cellHeight));
    const first = firstRow * columns;
    const end = Math.min(this.frames.length, lastRow * columns);
    for (const [frame, cell] of this.cells) {
      if (frame < first || frame >= end || cell.columns !== columns) {
        cell.remove();
        this.cells.delete(frame);
      } else this.place(cell, frame, columns);
    }
    for (let frame = first; frame < end; frame++) {
      if (!this.cells.has(frame)) this.cells.set(frame, this.makeCell(frame, columns));
    }
  }

  place(cell, frame, columns) {
    cell.style.top = `${Math.floor(frame / columns) * this.cellHeight + this.shift}px`;
  }

  makeCell(frame, columns) {
    const entry = this.frames.block(frame);
    const cell = document.createElement('div');
    cell.className = frame === this.selected ? 'cell selected' : 'cell';
    cell.tabIndex = frame === this.selected ? 0 : -1;
    cell.setAttribute('role', 'button');
    cell.dataset.frame = frame;
    cell.columns = columns;
    cell.style.left = `${(frame % columns) * this.cellWidth}px`;
    this.place(cell, frame, columns);
    cell.style.width = `${this.cellWidth}px`;
    cell.style.height = `${this.cellHeight}px`;
    const canvas = document.createElement('canvas');
    canvas.width = this.width;
    canvas.height = this.height;
    // Busy until its picture is drawn; a cell gone or redrawn by then is
    // left alone.
    cell.setAttribute('aria-busy', 'true');
    const frames = this.frames;
    this.picture(frame).then(
      ({ bytes }) => {
        if (this.frames !== frames || this.cells.get(frame) !== cell) return;
        drawPicture(canvas, bytes, this.width, this.height, this.clear);
        cell.removeAttribute('aria-busy');
      },
      () => {},
    );
    canvas.style.width = `${Math.floor(this.width * this.shownZoom)}px`;
    canvas.style.height = `${Math.floor(this.height * this.shownZoom)}px`;
    // Read out in words, the picture and the short captions left out.
    const name = document.createElement('span');
    name.className = 'unseen';
    name.textContent = `frame ${frame} of ${this.frames.length}, block ${entry.columns} x ${entry.rows} at ${entry.left}, ${entry.top}`;
    canvas.setAttribute('aria-hidden', 'true');
    const number = document.createElement('p');
    number.textContent = `${frame}`;
    const block = document.createElement('p');
    block.textContent = `${entry.left},${entry.top} ${entry.columns}×${entry.rows}`;
    block.title = 'block position (left, top) and size (columns × rows)';
    number.setAttribute('aria-hidden', 'true');
    block.setAttribute('aria-hidden', 'true');
    cell.append(name, canvas, number, block);
    cell.addEventListener('click', () => this.onSelect(frame));
    this.space.append(cell);
    return cell;
  }
}
