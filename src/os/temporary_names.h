#pragma once
// The names beside a file under which the file that replaces it is written,
// where it cannot be written without a name, or is named just before it
// takes the old one's place.

#include <cstddef>
#include <string>
#include <string_view>

// "NAME.new", then "NAME.new1" up to "NAME.new99", past any that a run
// killed outright left.
inline constexpr int TemporaryNames = 100;

// The longest that a temporary name is beyond `target`: reserved, a string
// takes every one of them without allocating.
inline constexpr std::size_t TemporaryNameGrowth = 6;

// Puts temporary name `attempt` of `target` in `name`. A name of the longest
// that a folder holds, 255 bytes, is cut before ".new" so that the
// temporary name fits beside it, never within a character of UTF-8.
void TemporaryName(std::string_view target, int attempt, std::string& name);
