#pragma once
// Palette files: 128 records of three 6-bit levels (red, green, blue), the
// low file giving colors 0 to 127 and the high file colors 128 to 255.

#include <span>
#include <string>

#include "base/bitmap.h"
#include "base/stream.h"

inline constexpr int PaletteColors = 128;
// The bytes of a whole palette file: three levels a record.
inline constexpr int PaletteFileSize = 3 * PaletteColors;

// The colors that the bytes of a frame block stand for.
extern TColor ColorTable[256];

// Sets index 0, the see-through index, to clFuchsia whatever the low palette
// says: the canvas is wiped with clFuchsia too, so that both show as one.
void MakeIndexZeroSeeThrough(std::span<TColor, 256> colors);

// Reads the first 128 records of a palette into `colors`. A level is scaled
// by 4 and the channels are added, not masked: a level above 63 carries into
// the next channel.
void ReadPaletteRecords(TStream& file, std::span<TColor, PaletteColors> colors);

// Reads the palette files `low` (colors 0 to 127) and `high` (128 to 255)
// into `colors`, each closed before the next is opened.
void ReadPalettes(const std::string& low, const std::string& high, std::span<TColor, 256> colors);

// Fills ColorTable from the palette files named by arguments 2 (low) and 3
// (high).
void LoadPalettes();
