// A sprite file's header and records as SpriteDirectory gives them, read by
// the tool itself: the frame count, the canvas, then 8 bytes a frame. The
// page reads those bytes here alone.

export const HEADER = 4;
export const RECORD = 8;

export function directoryOf(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return {
    length: view.getUint16(0, true),
    width: bytes[2],
    height: bytes[3],
    block: (frame) => {
      const at = HEADER + RECORD * frame;
      return {
        left: bytes[at],
        top: bytes[at + 1],
        columns: bytes[at + 2],
        rows: bytes[at + 3],
        offset: view.getUint32(at + 4, true),
      };
    },
  };
}
