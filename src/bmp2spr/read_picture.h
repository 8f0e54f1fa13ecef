#pragma once
// Reading a picture file: read whole through the tool's streams, then
// decoded from memory by its form.

#include <cstdint>
#include <span>
#include <string>

#include "bmp/decode.h"
#include "sprite/naming.h"

// Opens the picture file `name` for reading (EFOpenError), reads it whole
// into `buffer`, which holds MaxPictureFile + 1 bytes and which a picture as
// spr2bmp writes it is then read from, and decodes it as a picture of the
// form `form`.
void ReadPicture(const std::string& name, PictureForm form, std::span<std::uint8_t> buffer, DecodedPicture& picture);
