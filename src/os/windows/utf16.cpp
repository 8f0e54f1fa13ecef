/*
 * Converts names between UTF-16 and UTF-8, one code point at a time. ToUtf16 gives back exactly
 * what ToUtf8 was given, even a surrogate without its pair. Malformed bytes do not stop it: U+FFFD
 * takes their place and the conversion goes on.
 */
#include "os/windows/utf16.h"

#include <cstdint>

namespace {

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }
bool IsTrailByte(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string ToUtf8(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::uint32_t c = static_cast<std::uint16_t>(text[at]);
    // Joins a high surrogate with the low one after it: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600. One without its pair falls through to the three-byte form.
    if (IsHighSurrogate(c) && at + 1 < text.size() && IsLowSurrogate(static_cast<std::uint16_t>(text[at + 1])))
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint16_t>(text[++at]) - 0xDC00);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      bytes += static_cast<char>(0xC0 | c >> 6);
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      bytes += static_cast<char>(0xE0 | c >> 12);
      bytes += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | c >> 18);
      bytes += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      bytes += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return bytes;
}

std::wstring ToUtf16(std::string_view text) {
  std::wstring units;
  units.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // The mask strips the length marker: for E2, of length 3, 0x7F >> 3 keeps the low four bits,
    // 2.
    std::uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
    std::size_t taken = 1;
    while (taken < length && at + taken < text.size() && IsTrailByte(static_cast<std::uint8_t>(text[at + taken])))
      c = c << 6 | (static_cast<std::uint8_t>(text[at + taken++]) & 0x3F);
    // Only the lead byte is given up, so E2 82 41 becomes U+FFFD, U+FFFD, A. Above 0x10FFFF no
    // surrogate pair could hold the value.
    if (taken != length || length == 0 || c > 0x10FFFF) c = 0xFFFD, taken = 1;
    at += taken;
    if (c < 0x10000) {
      units += static_cast<wchar_t>(c);
    } else {
      units += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return units;
}
