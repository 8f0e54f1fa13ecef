// The page's one drop target: files dropped anywhere on the page, with a
// hint over it while they are dragged, are handed to one function with what
// they were dropped on, which decides where they go.

const $ = (id) => document.getElementById(id);

// What a drop landed on: the role of a slot of the three files ('sprite',
// 'low', 'high'), 'pack' for the packing panel, or null for the rest.
function placeOf(target) {
  if (target.closest?.('#pack')) return 'pack';
  return target.closest?.('.slot[data-role]')?.dataset.role ?? null;
}

// Calls take(files, place) for every drop of files.
export function takeDrops(take) {
  let dragging = 0;
  document.addEventListener('dragenter', (event) => {
    event.preventDefault();
    $('drop-hint').hidden = ++dragging <= 0;
  });
  document.addEventListener('dragleave', () => {
    $('drop-hint').hidden = --dragging <= 0;
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    dragging = 0;
    $('drop-hint').hidden = true;
    if (event.dataTransfer.files.length) take([...event.dataTransfer.files], placeOf(event.target));
  });
}
