#pragma once

#include "input/sprite.h"

// A directory record with its fields in the order the file stores them.
inline FrameEntry Entry(std::uint8_t left, std::uint8_t top, std::uint8_t columns, std::uint8_t rows,
                        std::uint32_t offset) {
  return {.Top = top, .Left = left, .Columns = columns, .Rows = rows, .DataOffset = offset};
}
