/*
 * Checks the conversions between UTF-16 and UTF-8: the first test takes names both ways, unpaired
 * surrogates included, and the second feeds ToUtf16 malformed bytes.
 */
#include "os/windows/utf16.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf16, EveryNameComesBackAsItWas) {
  const struct {
    std::wstring wide;
    std::string utf8;
  } cases[] = {
      {L"HERO.SPR", "HERO.SPR"},
      {L"caf\u00E9", "caf\xC3\xA9"},
      {L"\u8868.spr", "\xE8\xA1\xA8.spr"},
      {L"\U0001F600", "\xF0\x9F\x98\x80"},                       // a pair of surrogates
      {std::wstring{L'a', wchar_t(0xD800), L'b'}, "a\xED\xA0\x80" "b"},  // one without its pair
      {std::wstring{wchar_t(0xDC00), wchar_t(0xD800)}, "\xED\xB0\x80\xED\xA0\x80"},  // the pair's wrong order
      {L"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf8(c.wide), c.utf8);
    EXPECT_EQ(ToUtf16(c.utf8), c.wide) << c.utf8;
  }
}

TEST(Utf16, ABrokenSequenceStandsForTheReplacementCharacter) {
  // The literal is split because a hex escape takes in all hex digits after it, so \x80b would be
  // one escape.
  EXPECT_EQ(ToUtf16("a\x80" "b"), L"a\uFFFD" L"b");
  // Each byte of a cut sequence gets its own replacement: E8 A1 gives two.
  EXPECT_EQ(ToUtf16("\xE8\xA1"), L"\uFFFD\uFFFD");
  EXPECT_EQ(ToUtf16("\xE8" "a"), L"\uFFFD" L"a");
  EXPECT_EQ(ToUtf16("\xF7\xBF\xBF\xBF"), L"\uFFFD\uFFFD\uFFFD\uFFFD");  // beyond U+10FFFF
}

}  // namespace
