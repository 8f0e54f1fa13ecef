#include "sprite/naming.h"

#include <algorithm>
#include <iterator>

#include "base/text.h"
#include "os/os.h"
#include "sprite/sprite.h"

std::string FrameFileName(std::string_view spriteName, int frame) {
  std::string extension = "_";
  extension.append(IntToStr(frame)).append(".bmp");
  return ChangeFileExt(spriteName, extension);
}

std::optional<PictureName> ReadPictureName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos ||
      std::none_of(std::begin(PictureExtensions), std::end(PictureExtensions),
                   [&](std::string_view extension) { return os::SameFileName(name.substr(dot), extension); }))
    return std::nullopt;
  std::size_t start = dot;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  const std::string_view digits = name.substr(start, dot - start);
  // IntToStr writes no leading zeros.
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0') || start == 0 || name[start - 1] != '_')
    return std::nullopt;
  int frame = 0;
  for (const char digit : digits) frame = std::min(frame * 10 + (digit - '0'), MaxFrames);
  return PictureName{name.substr(0, start - 1), digits, frame};
}
