#pragma once
// The layout of a sprite sheet: which rectangle of the sheet's picture is
// which frame, from the sheet's JSON as sheet tools and the page write it.

#include <string>
#include <string_view>
#include <vector>

#include "sprite/naming.h"

// The largest side of a sheet: the page writes sheets up to this, the
// largest texture that game engines and graphics cards commonly take.
inline constexpr int MaxSheetSide = 16384;

struct SheetFrame {
  std::string Name;  // as the JSON gives it
  int X, Y;  // of its top left in the sheet
};

struct SheetLayout {
  std::string Image;  // the sheet's picture, a name in the JSON's folder
  int Width = 0, Height = 0;  // of the sheet, as "meta" gives it
  int FrameWidth = 0, FrameHeight = 0;  // of every frame
  std::vector<SheetFrame> Frames;  // in frame order
};

// Reads the JSON `text` of the file `name`: an object whose "frames" holds
// each frame's rectangle as {"x", "y", "w", "h"} under "frame", either by
// the frame's name ({"NAME": {"frame": ...}, ...}) or in a list that names
// each by "filename" ([{"filename": "NAME", "frame": ...}, ...]), and whose
// "meta" holds the sheet's "image" and its "size" as {"w", "h"}; other
// members are read as JSON and left. The frames go in the order of the
// numbers that end their names (before an extension), from 0 or 1 on with
// no number repeated or left out, the names otherwise the same. Refused
// with ESheetError, giving the reason: anything else, a frame rotated or
// trimmed, frames of different sizes or larger than 255 x 255 or of no
// pixels, more frames than a sprite file holds, a rectangle that is not
// inside the sheet, a sheet larger than MaxSheetSide on a side, and an
// image named with a folder or named as neither a BMP nor a PNG file.
SheetLayout ReadSheetLayout(std::string_view text, const std::string& name);

// The form of the sheet's picture by its name's extension, matched as the
// system matches names: .png, else .bmp.
PictureForm SheetPictureForm(std::string_view image);
