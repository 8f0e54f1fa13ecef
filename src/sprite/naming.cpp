#include "sprite/naming.h"

#include "base/text.h"

std::string_view PictureExtension(PictureForm form) { return form == PictureForm::Png ? ".png" : ".bmp"; }

std::string FrameFileName(std::string_view spriteName, int frame, PictureForm form) {
  std::string extension = "_";
  extension.append(IntToStr(frame)).append(PictureExtension(form));
  return ChangeFileExt(spriteName, extension);
}
