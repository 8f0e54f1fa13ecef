// The zip format's records as the page writes them (zip.js) and reads them
// back (zip_reader.js): each record's signature and the size of its fixed
// part; the largest 16- and 32-bit values, which a field holds to say that
// the 64-bit extension has its value; and the 64-bit numbers of that
// extension.

export const ZIP_LOCAL = { signature: 0x04034b50, size: 30 };
export const ZIP_CENTRAL = { signature: 0x02014b50, size: 46 };
export const ZIP_END = { signature: 0x06054b50, size: 22 };
export const ZIP_END64 = { signature: 0x06064b50, size: 56 };
export const ZIP_LOCATOR64 = { signature: 0x07064b50, size: 20 };
// The id of the 64-bit extension's field among an entry's extra fields.
export const ZIP_EXTENSION64 = 0x0001;

export const MAX16 = 0xffff;
export const MAX32 = 0xffffffff;

export function getUint64(view, at) {
  return view.getUint32(at, true) + view.getUint32(at + 4, true) * 2 ** 32;
}

export function setUint64(view, at, value) {
  view.setUint32(at, value % 2 ** 32, true);
  view.setUint32(at + 4, Math.floor(value / 2 ** 32), true);
}
