#pragma once
// Pictures as several threads leave them, out of frame order, at the
// moment an interrupt comes, made through the tool's own calls.

#include <string>
#include <vector>

// Numbers pictures 0 to 5, named `prefix` + "0.bmp" and so on, for several
// threads (os::StartOutOfOrder), and leaves 0, 1, 3 and 4 closed whole, 2
// being written, and 5 not made, as a file of its name was there before
// (holding "old"). False if a call failed that should not have.
bool LeavePicturesOutOfOrder(const std::string& prefix);

// The names that an interrupt then leaves, sorted: the pictures before the
// first not finished, and the earlier file.
inline const std::vector<std::string> NamesLeftByTheInterrupt{"0.bmp", "1.bmp", "5.bmp"};
