#include "bmp2spr/picture_names.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "os/os.h"
#include "sprite/naming.h"
#include "sprite/sprite.h"

namespace {

// The digits of the number that `entry` gives a picture whose name starts
// with `stem` ("hero_"), or empty for a name that is none of them.
// IntToStr writes no leading zeros, so hero_01.bmp is none. The stem and the
// extension are matched as the file system matches names, so that on
// Windows HERO_2.BMP is frame 2 of hero.spr.
std::string_view PictureDigits(std::string_view entry, std::string_view stem) {
  const std::size_t dot = entry.rfind('.');
  if (dot == std::string_view::npos || !os::SameFileName(entry.substr(dot), ".bmp")) return {};
  std::size_t start = dot;
  while (start > 0 && entry[start - 1] >= '0' && entry[start - 1] <= '9') --start;
  const std::string_view digits = entry.substr(start, dot - start);
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0') || !os::SameFileName(entry.substr(0, start), stem))
    return {};
  return digits;
}

// The number of `digits`, or MaxFrames for one past the last frame.
int PictureNumber(std::string_view digits) {
  int number = 0;
  for (const char digit : digits) number = std::min(number * 10 + (digit - '0'), MaxFrames);
  return number;
}

// Whether the number of `a` is below that of `b`, both without leading zeros.
bool NumberBelow(std::string_view a, std::string_view b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

}  // namespace

int CountPictures(const std::string& spriteName) {
  const std::string first = FrameFileName(spriteName, 0);
  const std::size_t slash = FindLastOf(first, os::FolderSeparators(), NoLeadByte);
  const std::string folder = slash == std::string::npos ? std::string() : first.substr(0, slash + 1);
  // The picture's name in its folder without the "0.bmp" of frame 0.
  const std::string stem = first.substr(folder.size(), first.size() - folder.size() - 5);

  std::vector<std::string> names;
  switch (os::FolderNames(folder, names)) {
    case os::Listed::Whole:
      break;
    case os::Listed::NotOpened:
      // The current folder as a folder's name, which the report tells
      // apart from an empty name.
      throw EFOpenError(folder.empty() ? std::string(".") + os::FolderSeparators().front() : folder, RaiseSite());
    case os::Listed::NotRead:
      throw EReadError(RaiseSite());
  }
  std::vector<bool> found(MaxFrames);
  int highest = -1;
  // Of the pictures past the last frame, the lowest, so that the report
  // does not hang on the order of the listing.
  std::string_view pastTheLast;
  std::string pastTheLastName;
  for (const std::string& entry : names) {
    const std::string_view digits = PictureDigits(entry, stem);
    if (digits.empty()) continue;
    const int number = PictureNumber(digits);
    if (number < MaxFrames) {
      found[number] = true;
      highest = std::max(highest, number);
    } else if (pastTheLast.empty() || NumberBelow(digits, pastTheLast)) {
      pastTheLast = digits;
      pastTheLastName = folder + entry;
    }
  }
  // A picture past the last frame is reported before a gap below it: no
  // sprite file could hold the pictures that would fill the gap.
  if (!pastTheLastName.empty()) throw ETooManyPictures(pastTheLastName, RaiseSite());
  if (highest < 0) throw EMissingPicture(first, RaiseSite());
  for (int number = 0; number < highest; ++number)
    if (!found[number]) throw EMissingPicture(FrameFileName(spriteName, number), RaiseSite());
  return highest + 1;
}
