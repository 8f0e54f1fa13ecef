#include "bmp2spr/picture_names.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "os/os.h"
#include "sprite/naming.h"
#include "sprite/sprite.h"

namespace {

// Whether the number of `a` is below that of `b`, both without leading zeros.
bool NumberBelow(std::string_view a, std::string_view b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

}  // namespace

FramePictures CountPictures(const std::string& spriteName) {
  const std::string first = FrameFileName(spriteName, 0);
  const std::size_t slash = FindLastOf(first, os::FolderSeparators(), NoLeadByte);
  const std::string folder = slash == std::string::npos ? std::string() : first.substr(0, slash + 1);
  // The sprite file's name in its folder as its pictures' names give it.
  const std::string stem(ReadPictureName(first.substr(folder.size()))->Stem);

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
    // The stem is matched as the file system matches names, so that on
    // Windows HERO_2.BMP is frame 2 of hero.spr.
    const std::optional<PictureName> picture = ReadPictureName(entry);
    if (!picture || !os::SameFileName(picture->Stem, stem)) continue;
    const std::string_view digits = picture->Digits;
    const int number = picture->Frame;
    const PictureForm form = picture->Form;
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
        const std::optional<PictureName> picture = ReadPictureName(entry);
        if (picture && os::SameFileName(picture->Stem, stem) && picture->Form == form && picture->Frame == number)
          return folder + entry;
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
