#include "sprite/naming.h"

#include <algorithm>

#include "base/text.h"
#include "os/os.h"
#include "sprite/sprite.h"

std::string_view PictureExtension(PictureForm form) { return form == PictureForm::Png ? ".png" : ".bmp"; }

std::string FrameFileName(std::string_view spriteName, int frame, PictureForm form) {
  std::string extension = "_";
  extension.append(IntToStr(frame)).append(PictureExtension(form));
  return ChangeFileExt(spriteName, extension);
}

std::optional<PictureName> ReadPictureName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  PictureForm form;
  if (os::SameFileName(name.substr(dot), PictureExtension(PictureForm::Bmp)))
    form = PictureForm::Bmp;
  else if (os::SameFileName(name.substr(dot), PictureExtension(PictureForm::Png)))
    form = PictureForm::Png;
  else
    return std::nullopt;
  std::size_t start = dot;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  const std::string_view digits = name.substr(start, dot - start);
  // IntToStr writes no leading zeros.
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0') || start == 0 || name[start - 1] != '_')
    return std::nullopt;
  int frame = 0;
  for (const char digit : digits) frame = std::min(frame * 10 + (digit - '0'), MaxFrames);
  return PictureName{name.substr(0, start - 1), digits, frame, form};
}
