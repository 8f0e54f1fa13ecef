#include "bmp2spr/picture_names.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "os/os.h"
#include "sprite/naming.h"
#include "sprite/sprite.h"

namespace {

// The digits of the number that `entry` gives a picture of form `form`
// whose name starts with `stem` ("hero_"), or empty for a name that is none
// of them. IntToStr writes no leading zeros, so hero_01.bmp is none. The
// stem and the extension are matched as the file system matches names, so
// that on Windows HERO_2.BMP is frame 2 of hero.spr.
std::string_view PictureDigits(std::string_view entry, std::string_view stem, PictureForm& form) {
  const std::size_t dot = entry.rfind('.');
  if (dot == std::string_view::npos) return {};
  if (os::SameFileName(entry.substr(dot), PictureExtension(PictureForm::Bmp)))
    form = PictureForm::Bmp;
  else if (os::SameFileName(entry.substr(dot), PictureExtension(PictureForm::Png)))
    form = PictureForm::Png;
  else
    return {};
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

FramePictures CountPictures(const std::string& spriteName) {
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
  // By number, a bit for each form found.
  std::vector<std::uint8_t> found(MaxFrames);
  int highest = -1;
  // Of each form the lowest number, and the lowest number found in both.
  int lowest[2] = {MaxFrames, MaxFrames}, inBoth = MaxFrames;
  // Of the pictures past the last frame, the lowest, so that the report
  // does not hang on the order of the listing.
  std::string_view pastTheLast;
  std::string pastTheLastName;
  for (const std::string& entry : names) {
    PictureForm form;
    const std::string_view digits = PictureDigits(entry, stem, form);
    if (digits.empty()) continue;
    const int number = PictureNumber(digits);
    if (number < MaxFrames) {
      found[number] |= 1 << static_cast<int>(form);
      highest = std::max(highest, number);
      lowest[static_cast<int>(form)] = std::min(lowest[static_cast<int>(form)], number);
      if (found[number] == 3) inBoth = std::min(inBoth, number);
    } else if (pastTheLast.empty() || NumberBelow(digits, pastTheLast)) {
      pastTheLast = digits;
      pastTheLastName = folder + entry;
    }
  }
  // A picture past the last frame is reported before a gap below it: no
  // sprite file could hold the pictures that would fill the gap.
  if (!pastTheLastName.empty()) throw ETooManyPictures(pastTheLastName, RaiseSite());
  if (highest < 0) throw EMissingPicture(first, RaiseSite());
  const int lowestBmp = lowest[static_cast<int>(PictureForm::Bmp)], lowestPng = lowest[static_cast<int>(PictureForm::Png)];
  if (lowestBmp < MaxFrames && lowestPng < MaxFrames) {
    // Both forms of one frame where a frame has both, else the lowest of
    // each form, by their names as listed.
    const auto listed = [&](int number, PictureForm form) {
      for (const std::string& entry : names) {
        PictureForm of;
        const std::string_view digits = PictureDigits(entry, stem, of);
        if (!digits.empty() && of == form && PictureNumber(digits) == number) return folder + entry;
      }
      return std::string();
    };
    throw EMixedPictures(listed(inBoth < MaxFrames ? inBoth : lowestBmp, PictureForm::Bmp),
                         listed(inBoth < MaxFrames ? inBoth : lowestPng, PictureForm::Png), RaiseSite());
  }
  const PictureForm form = lowestPng < MaxFrames ? PictureForm::Png : PictureForm::Bmp;
  for (int number = 0; number < highest; ++number)
    if (!found[number]) throw EMissingPicture(FrameFileName(spriteName, number, form), RaiseSite());
  return {highest + 1, form};
}
