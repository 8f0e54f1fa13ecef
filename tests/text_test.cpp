#include "base/text.h"

#include <gtest/gtest.h>

namespace {

// Lead bytes of code page 932; the second byte of a character there runs
// from 0x40 to 0xFC and so may be 0x5C, the byte of "\".
bool IsLeadByte932(std::uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

constexpr auto None = std::string_view::npos;

TEST(FindLastOf, ReadsTheTextByCharactersOfItsCodePage) {
  const struct {
    const char* text;  // "\x95\x5C" is one character in code page 932, "\x83\x5C" another
    bool (*isLeadByte)(std::uint8_t);
    std::size_t last;  // of ".\/:"
  } cases[] = {
      {"a.b\x95\x5C", IsLeadByte932, 1},                  // after the last "."
      {"a.b\x95\x5C", NoLeadByte, 4},                     // as bytes: a "\"
      {"\x95\x5C.spr", IsLeadByte932, 2},                 // before the last "."
      {"x.y\\\x95\x5C\x83\x5C", IsLeadByte932, 3},        // the real "\" before two such characters
      {"art\\\x95\x5C.spr\\DATA", IsLeadByte932, 10},     // "\" characters around one
      {"a.b\x95", IsLeadByte932, 1},                      // a lead byte at the very end
      {"\x95", IsLeadByte932, None},
      {"\x95\\", IsLeadByte932, None},                    // the "\" is its second byte
      {"\xB1.\xB1", IsLeadByte932, 1},                    // a one-byte character of code page 932
      {"C:\\art\\HERO.SPR", IsLeadByte932, 11},
      {"C:\\art\\HERO.SPR", NoLeadByte, 11},
      {"x.y/DATA", IsLeadByte932, 3},
      {"a.b:DATA", NoLeadByte, 3},
      {"HERO", NoLeadByte, None},
      {"", IsLeadByte932, None},
  };
  for (const auto& c : cases) EXPECT_EQ(FindLastOf(c.text, ".\\/:", c.isLeadByte), c.last) << c.text;
}

TEST(FindLastOf, LooksOnlyForTheCharactersGiven) {
  EXPECT_EQ(FindLastOf("bin/we\\ird", "/", NoLeadByte), 3u);
  EXPECT_EQ(FindLastOf("C:\\bin/x\\spr2bmp.exe", "\\/", NoLeadByte), 8u);
  EXPECT_EQ(FindLastOf("C:\\bin\\\x95\x5C.exe", "\\/", IsLeadByte932), 6u);
}

}  // namespace
