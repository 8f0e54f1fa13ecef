// The code address that the tool's failure report prints. A call that may
// raise a failure goes through a JavaScript wrapper, which stands between
// the module's own frames on the stack; so the address is taken from the
// module's frames alone. Chromium, Firefox and Node all write a frame of the
// module as "wasm-function[INDEX]:0xOFFSET", OFFSET counting from the start
// of spr2bmp.wasm.
mergeInto(LibraryManager.library, {
  emscripten_return_address__deps: [],
  emscripten_return_address: function (level) {
    var frames = new Error().stack.split('\n').filter(function (frame) {
      return /\bwasm-function\[\d+\]:0x[0-9a-f]+/.test(frame);
    });
    // frames[0] is the function that asks, the one whose caller level 0 names.
    var frame = frames[level + 1];
    return frame ? parseInt(/\bwasm-function\[\d+\]:0x([0-9a-f]+)/.exec(frame)[1], 16) : 0;
  },
});
