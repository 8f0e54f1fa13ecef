#pragma once
// The sprite file that most runs of the tool take, and a check of its pictures.

#include <filesystem>
#include <string>

#include "support/fixtures.h"

// Three frames on a 3 x 2 canvas: a full one, an empty one, and one that
// runs off the right edge.
extern const Bytes ThreeFrames;

// Checks the pictures of the first `frames` frames of ThreeFrames, written
// with low.pal and high.pal of WriteInputs.
void ExpectThreeFrames(const std::filesystem::path& folder, const std::string& stem, int frames = 3);
