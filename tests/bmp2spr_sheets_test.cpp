// bmp2spr --sheet: a sprite sheet packs as its frames' pictures do, with
// the options in either order, and each failure of a sheet names what
// failed and leaves the sprite file as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/expect_report.h"
#include "support/fixtures.h"
#include "support/pack_fixtures.h"
#include "support/picture_name.h"
#include "support/png_fixtures.h"
#include "support/run_bmp2spr.h"
#include "support/workspace.h"

namespace fs = std::filesystem;

namespace {

constexpr int Width = 5, Height = 3, Frames = 11, Columns = 4;
constexpr int Rows = (Frames + Columns - 1) / Columns;

// The picture of frame `frame`: palette colors, and fuchsia where the
// frame is background.
Image FramePicture(int frame) {
  Image image{Width, Height, {}};
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      image.Pixels.push_back(0xFF000000 | ((x + y + frame) % 4 == 0 ? Fuchsia : Paint(1 + (7 * frame + x * 3 + y) % 250)));
  return image;
}

// The frames laid out `Columns` to a row from the top left, the cells that
// no frame fills in fuchsia.
Image SheetPicture() {
  Image sheet{Columns * Width, Rows * Height, std::vector<std::uint32_t>(Columns * Width * Rows * Height, 0xFF000000 | Fuchsia)};
  for (int frame = 0; frame < Frames; ++frame) {
    const Image picture = FramePicture(frame);
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x)
        sheet.At(frame % Columns * Width + x, frame / Columns * Height + y) = picture.Pixels[y * Width + x];
  }
  return sheet;
}

std::string Json(const std::string& more = "") {
  std::string frames;
  for (int frame = Frames - 1; frame >= 0; --frame)
    frames += "\"hero_" + std::to_string(frame) + ".png\": {\"frame\": {\"x\": " +
              std::to_string(frame % Columns * Width) + ", \"y\": " + std::to_string(frame / Columns * Height) +
              ", \"w\": 5, \"h\": 3}" + (frame == 3 ? more : "") + "}" + (frame ? ", " : "");
  return "{\"frames\": {" + frames + "}, \"meta\": {\"image\": \"hero_sheet.bmp\", \"size\": {\"w\": " +
         std::to_string(Columns * Width) + ", \"h\": " + std::to_string(Rows * Height) + "}}}";
}

void WriteText(const fs::path& path, const std::string& text) { WriteFile(path, Bytes(text.begin(), text.end())); }

void WriteSheet(const fs::path& folder, BmpFormat format = BmpFormat::Rgba32) {
  WriteText(folder / "hero_sheet.json", Json());
  WriteFile(folder / "hero_sheet.bmp", BmpFile(SheetPicture(), format));
}

const std::vector<std::string> SheetNames{"--sheet", "hero_sheet.json", "hero.spr", "low.pal", "high.pal"};

TEST(Bmp2sprSheet, PacksAsItsFramesPicturesDo) {
  Workspace pictures(Bytes{7, 7, 7});
  for (int frame = 0; frame < Frames; ++frame)
    WriteFile(pictures.Path() / PictureName(frame), BmpFile(FramePicture(frame), BmpFormat::Rgb24));
  ExpectSuccess(Bmp2spr(pictures.Path()));
  const Bytes expected = ReadFile(pictures.Path() / "hero.spr");

  // spr2bmp's form, read in place, forms decoded, and PNG, by the name.
  const auto packs = [&](const std::string& what, const std::string& image, const Bytes& picture) {
    SCOPED_TRACE(what);
    Workspace folder(Bytes{7, 7, 7});
    std::string json = Json();
    json.replace(json.find("hero_sheet.bmp"), 14, image);
    WriteText(folder.Path() / "hero_sheet.json", json);
    WriteFile(folder.Path() / image, picture);
    // Pictures beside it are not looked for.
    WriteFile(folder.Path() / "hero_0.bmp", {'x'});
    ExpectSuccess(Bmp2spr(folder.Path(), SheetNames));
    EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"), expected);
  };
  for (const BmpFormat format : {BmpFormat::Rgb32, BmpFormat::Rgba32, BmpFormat::Indexed8, BmpFormat::V5Rgb24})
    packs(FormatName(format), "hero_sheet.bmp", BmpFile(SheetPicture(), format));
  for (const PngForm form : {PngForm::Rgba8, PngForm::Palette8, PngForm::Rgb16})
    packs(PngFormName(form), "hero_sheet.png", PngFile(SheetPicture(), form, {.Interlaced = form == PngForm::Rgb16}));
  // --nearest before or after it.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--nearest", "--sheet", "hero_sheet.json", "hero.spr", "low.pal", "high.pal"},
        std::vector<std::string>{"--sheet", "hero_sheet.json", "--nearest", "hero.spr", "low.pal", "high.pal"}}) {
    Workspace folder(Bytes{7, 7, 7});
    WriteSheet(folder.Path());
    const ToolRun run = Bmp2spr(folder.Path(), arguments);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Errors, std::string("bmp2spr: nearest palette colors given to 0 pixels in 0 of 11 pictures") + LineEnd);
    EXPECT_EQ(ReadFile(folder.Path() / "hero.spr"), expected);
  }
}

struct Failing {
  const char* what;
  std::function<void(const fs::path&)> make;  // breaks the sheet written
  std::string kind, message;
};

TEST(Bmp2sprSheet, AFailureLeavesTheSpriteFileAsItWas) {
  const Failing cases[] = {
      {"no JSON", [](const fs::path& f) { fs::remove(f / "hero_sheet.json"); }, "EFOpenError",
       "Cannot open file hero_sheet.json"},
      {"a layout refused", [](const fs::path& f) { WriteText(f / "hero_sheet.json", Json(", \"rotated\": true")); },
       "ESheetError", "Cannot read sprite sheet hero_sheet.json: \"hero_3.png\" is rotated, which is not read"},
      {"a JSON too large to be a sheet's",
       [](const fs::path& f) { WriteText(f / "hero_sheet.json", Json() + std::string((64 << 20) + 1 - Json().size(), ' ')); },
       "ESheetError", "Cannot read sprite sheet hero_sheet.json: its JSON is larger than 64 MiB"},
      {"no picture", [](const fs::path& f) { fs::remove(f / "hero_sheet.bmp"); }, "EFOpenError",
       "Cannot open file hero_sheet.bmp"},
      {"a picture of another size",
       [](const fs::path& f) {
         Image sheet = SheetPicture();
         sheet.Height -= 1;
         sheet.Pixels.resize(static_cast<std::size_t>(sheet.Width) * sheet.Height);
         WriteFile(f / "hero_sheet.bmp", BmpFile(sheet, BmpFormat::Rgb24));
       },
       "ESheetError", "Cannot read sprite sheet hero_sheet.json: its picture hero_sheet.bmp is 20 x 8, not the 20 x 9 that \"meta\" gives"},
      {"a picture wider than a sheet",
       [](const fs::path& f) {
         WriteFile(f / "hero_sheet.bmp", BmpFile({16385, 1, std::vector<std::uint32_t>(16385, 0xFF000000)}, BmpFormat::Rgb24));
       },
       "ESheetError", "Cannot read sprite sheet hero_sheet.json: its picture hero_sheet.bmp is 16385 x 1, not the 20 x 9 that \"meta\" gives"},
      {"not a picture", [](const fs::path& f) { WriteText(f / "hero_sheet.bmp", "hello"); }, "EPictureFormatError",
       "Cannot read picture hero_sheet.bmp: not a BMP file"},
#if !defined(_WIN32)
      // Sparse, so that only the tool's reading of it takes time.
      {"a picture file too large to be a sheet",
       [](const fs::path& f) { fs::resize_file(f / "hero_sheet.bmp", (std::uintmax_t{1} << 30) + (1 << 20) + 1); },
       "EPictureFormatError", "Cannot read picture hero_sheet.bmp: larger than 1 GiB, a sheet of 16384 x 16384 pixels of 32 bits"},
#endif
      {"a color in neither palette in a frame",
       [](const fs::path& f) {
         Image sheet = SheetPicture();
         sheet.At(3 * Width + 1, 2) = 0xFF123456;
         sheet.At(4 * Width + 1, 2) = 0xFF654321;
         WriteFile(f / "hero_sheet.bmp", BmpFile(sheet, BmpFormat::Rgb24));
       },
       "EPictureColorError", "Color 123456 at x 1, y 2 of hero_3.png in hero_sheet.bmp is in neither palette"},
  };
  for (const Failing& failing : cases) {
    SCOPED_TRACE(failing.what);
    Workspace folder(Bytes{7, 7, 7});
    WriteSheet(folder.Path());
    failing.make(folder.Path());
    const auto before = FolderFiles(folder.Path());
    ExpectReport(Bmp2spr(folder.Path(), SheetNames), failing.kind, failing.message, BMP2SPR_NAME);
    ExpectFolderAsBefore(folder.Path(), before);
  }
}

}  // namespace
