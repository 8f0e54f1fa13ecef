#include "bmp2spr/picture_source.h"

#include "bmp2spr/picture_names.h"
#include "bmp2spr/read_picture.h"
#include "sprite/naming.h"

PictureSource PictureFiles(const std::string& spriteName) {
  const FramePictures pictures = CountPictures(spriteName);
  const PictureForm form = pictures.Form;
  const auto name = [spriteName, form](std::size_t frame) {
    return FrameFileName(spriteName, static_cast<int>(frame), form);
  };
  return {static_cast<std::size_t>(pictures.Count),
          [name, form](std::size_t frame, DecodedPicture& picture, PictureRoom& room) {
            // Left as it comes, as make_unique_for_overwrite would, which the
            // page's libc++ lacks: each read fills what it uses.
            if (!room.File) room.File.reset(new std::uint8_t[MaxPictureFile + 1]);
            ReadPicture(name(frame), form, {room.File.get(), MaxPictureFile + 1}, picture);
          },
          name};
}
