// The tool's rules that the page applies before it runs the tool, given by
// the tool's own code so that the page never states them again: which
// names are pictures and their extensions, the size of a palette file,
// and the most the tool reads of each file it packs.

#include <emscripten.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "bmp/decode.h"
#include "bmp2spr/sheet_pictures.h"
#include "page_json.h"
#include "sprite/naming.h"
#include "sprite/palette.h"

namespace {

std::string Fields;

}  // namespace

// What `name` says as a picture's name: {"stem": "hero", "frame": 12,
// "before": "hero_", "after": ".bmp"}, the sprite file's name without its
// extension, the frame's number (65535 for any past the last frame), and
// the name on either side of the number, so that the page names the
// picture of any frame as the tool does; null for a name that is no
// picture's. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* PictureNameFields(const char* name) {
  const std::string_view whole = name;
  const std::optional<PictureName> picture = ReadPictureName(whole);
  if (!picture) return "null";
  const std::size_t at = static_cast<std::size_t>(picture->Digits.data() - whole.data());
  Fields = "{\"stem\":" + JsonString(picture->Stem) + ",\"frame\":" + IntToStr(picture->Frame) +
           ",\"before\":" + JsonString(whole.substr(0, at)) +
           ",\"after\":" + JsonString(whole.substr(at + picture->Digits.size())) + "}";
  return Fields.c_str();
}

// The extensions of the names that are pictures: [".bmp", ...], for the
// page's file chooser. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* PictureExtensionList() {
  Fields = "[";
  for (const std::string_view extension : PictureExtensions)
    Fields.append(Fields.size() > 1 ? "," : "").append(JsonString(extension));
  Fields += "]";
  return Fields.c_str();
}

// The bytes of a whole palette file.
extern "C" EMSCRIPTEN_KEEPALIVE int PaletteFileBytes() { return PaletteFileSize; }

// The most bytes that bmp2spr reads of a picture, of a sheet's picture and
// of a sheet's JSON: {"picture": 1048576, "sheetPicture": ..., "sheetJson":
// ...}, a byte more telling it that a file is too large. Valid until the
// next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ReadLimits() {
  Fields = "{\"picture\":" + IntToStr(static_cast<int>(MaxPictureFile)) +
           ",\"sheetPicture\":" + IntToStr(static_cast<int>(MaxSheetFile)) +
           ",\"sheetJson\":" + IntToStr(static_cast<int>(MaxSheetJson)) + "}";
  return Fields.c_str();
}
