#pragma once
// The names beside a file under which the file that replaces it is written,
// where it cannot be written without a name, or is named just before it
// takes the old one's place.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// "NAME.new", then, past a name that a run killed outright left, names of
// 8 hexadecimal digits drawn from a number of the run's own (`seed`): a
// file is only ever made under a name that does not exist, and a run gives
// up only where every one of these is taken, which leftovers never make.
inline constexpr int TemporaryNames = 100;

// The longest that a temporary name is beyond `target`: reserved, a string
// takes every one of them without allocating.
inline constexpr std::size_t TemporaryNameGrowth = 12;

// Puts temporary name `attempt` of `target` in `name`. A name of the longest
// that a folder holds, 255 bytes, is cut before ".new" so that the
// temporary name fits beside it, never within a character of UTF-8.
void TemporaryName(std::string_view target, int attempt, std::uint64_t seed, std::string& name);
