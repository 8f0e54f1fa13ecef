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

// The number that `entry` gives a picture whose name starts with `stem`
// ("hero_"), or -1 for a name that is none of them; a number past the last
// frame counts as MaxFrames. IntToStr writes no leading zeros, so
// hero_01.bmp is none. The stem and the extension are matched as the file
// system matches names, so that on Windows HERO_2.BMP is frame 2 of hero.spr.
int PictureNumber(std::string_view entry, std::string_view stem) {
  const std::size_t dot = entry.rfind('.');
  if (dot == std::string_view::npos || !os::SameFileName(entry.substr(dot), ".bmp")) return -1;
  std::size_t start = dot;
  while (start > 0 && entry[start - 1] >= '0' && entry[start - 1] <= '9') --start;
  const std::string_view digits = entry.substr(start, dot - start);
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0') || !os::SameFileName(entry.substr(0, start), stem))
    return -1;
  int number = 0;
  for (const char digit : digits) number = std::min(number * 10 + (digit - '0'), MaxFrames);
  return number;
}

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
      throw EFOpenError(folder.empty() ? "." : folder, RaiseSite());
    case os::Listed::NotRead:
      throw EReadError(RaiseSite());
  }
  std::vector<bool> found(MaxFrames);
  int highest = -1;
  std::string pastTheLast;
  for (const std::string& entry : names) {
    const int number = PictureNumber(entry, stem);
    if (number < 0) continue;
    if (number == MaxFrames) {
      pastTheLast = folder + entry;
    } else {
      found[number] = true;
      highest = std::max(highest, number);
    }
  }
  if (highest < 0 && pastTheLast.empty()) throw EMissingPicture(first, RaiseSite());
  const int below = pastTheLast.empty() ? highest : MaxFrames;
  for (int number = 0; number < below; ++number)
    if (!found[number]) throw EMissingPicture(FrameFileName(spriteName, number), RaiseSite());
  if (!pastTheLast.empty()) throw ETooManyPictures(pastTheLast, RaiseSite());
  return highest + 1;
}
