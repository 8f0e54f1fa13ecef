/*
 * Builds the suffix first, then swaps it in as the extension: 12 gives "_12.bmp".
 */
#include "sprite/naming.h"

#include "base/text.h"

std::string FrameFileName(std::string_view spriteName, int frame) {
  std::string extension = "_";
  extension.append(IntToStr(frame)).append(".bmp");
  return ChangeFileExt(spriteName, extension);
}
