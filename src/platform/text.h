#pragma once

#include <string>
#include <string_view>

std::string IntToStr(int value);

// Replaces the extension of a file name, the part from its last "." that
// stands after the last "\", "/" and ":", or appends `extension` to a name
// that has none.
std::string ChangeFileExt(std::string_view name, std::string_view extension);
