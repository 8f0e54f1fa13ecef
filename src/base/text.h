#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string IntToStr(int value);

// Replaces the extension of a file name, the part from its last "." that
// stands after the last "\", "/" and ":", or appends `extension` to a name
// that has none. The name is UTF-8 on Windows, bytes on POSIX.
std::string ChangeFileExt(std::string_view name, std::string_view extension);

// The position in `text` of its last character that is one of the one-byte
// `characters`, or npos. The text is read character by character: a byte for
// which `isLeadByte` holds starts a character of two bytes, and its second
// byte, even one equal to "\", is never taken for one of `characters`.
std::size_t FindLastOf(std::string_view text, std::string_view characters, bool (*isLeadByte)(std::uint8_t));

// FindLastOf's reading of a file name as the tool holds it, UTF-8 on Windows
// and bytes on POSIX: in neither is a byte of a character of several one of
// those that end a name's parts.
bool NoLeadByte(std::uint8_t byte);
