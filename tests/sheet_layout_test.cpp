// A sprite sheet's layout read from its JSON: the two forms of "frames",
// the frames' order by their numbers, and a table of layouts and of JSON
// refused, each with its reason.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bmp2spr/json_reader.h"
#include "bmp2spr/sheet_layout.h"
#include "support/expect_raises.h"

namespace {

// The JSON of a sheet of `size` whose "frames" is `frames`.
std::string Sheet(const std::string& frames, const std::string& size = R"({"w": 64, "h": 32})") {
  return R"({"frames": )" + frames + R"(, "meta": {"app": "x", "image": "hero_sheet.png", "size": )" + size + "}}";
}

std::string Rect(std::int64_t x, std::int64_t y, int w = 32, int h = 32) {
  return R"({"x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) + R"(, "w": )" + std::to_string(w) +
         R"(, "h": )" + std::to_string(h) + "}";
}

// A frame of the hash form, and the same in the list form.
std::string ByName(const std::string& name, const std::string& rect, const std::string& more = "") {
  return "\"" + name + R"(": {"frame": )" + rect + more + "}";
}
std::string Listed(const std::string& name, const std::string& rect, const std::string& more = "") {
  return R"({"filename": ")" + name + R"(", "frame": )" + rect + more + "}";
}

std::vector<std::string> Names(const SheetLayout& layout) {
  std::vector<std::string> names;
  for (const SheetFrame& frame : layout.Frames) names.push_back(frame.Name + "@" + std::to_string(frame.X) + "," +
                                                                 std::to_string(frame.Y));
  return names;
}

TEST(SheetLayout, ReadsFramesByNameAndListedInTheOrderOfTheirNumbers) {
  // As the page writes it, with every member it writes.
  const std::string page =
      R"({"frames": {"hero_1.png": {"frame": {"x": 32, "y": 0, "w": 32, "h": 32}, "rotated": false,
        "trimmed": false, "spriteSourceSize": {"x": 0, "y": 0, "w": 32, "h": 32}, "sourceSize": {"w": 32, "h": 32}},
        "hero_0.png": {"frame": {"x": 0, "y": 0, "w": 32, "h": 32}, "rotated": false, "trimmed": false,
        "spriteSourceSize": {"x": 0, "y": 0, "w": 32, "h": 32}, "sourceSize": {"w": 32, "h": 32}}},
        "meta": {"image": "hero_sheet.png", "size": {"w": 64, "h": 32}, "scale": "1"}})";
  const SheetLayout layout = ReadSheetLayout(page, "hero_sheet.json");
  EXPECT_EQ(layout.Image, "hero_sheet.png");
  EXPECT_EQ(layout.Width, 64);
  EXPECT_EQ(layout.Height, 32);
  EXPECT_EQ(layout.FrameWidth, 32);
  EXPECT_EQ(layout.FrameHeight, 32);
  EXPECT_EQ(Names(layout), (std::vector<std::string>{"hero_0.png@0,0", "hero_1.png@32,0"}));

  // Numbered from 1 with leading zeros, out of order, in a list, with
  // members that are not read; and names without an extension.
  const std::string listed = Sheet("[" + Listed("walk 003.ase", Rect(0, 0, 4, 4)) + "," +
                                   Listed("walk 002.ase", Rect(4, 0, 4, 4), R"(, "duration": 100, "pivot": {"x": 0.5})") +
                                   "," + Listed("walk 1.ase", Rect(8, 0, 4, 4)) + "]");
  std::vector<std::string> frames;
  for (int k = 3; k <= 9; ++k) frames.push_back(ByName("w" + std::to_string(k), Rect(0, 0, 4, 4)));
  frames.push_back(ByName("w1", Rect(8, 0, 4, 4)));
  frames.push_back(ByName("w10", Rect(0, 0, 4, 4)));
  frames.push_back(ByName("w2", Rect(4, 0, 4, 4)));
  std::string hash;
  for (const std::string& frame : frames) hash += (hash.empty() ? "" : ",") + frame;
  EXPECT_EQ(Names(ReadSheetLayout(listed, "s.json")),
            (std::vector<std::string>{"walk 1.ase@8,0", "walk 002.ase@4,0", "walk 003.ase@0,0"}));
  const SheetLayout byName = ReadSheetLayout(Sheet("{" + hash + "}"), "s.json");
  ASSERT_EQ(byName.Frames.size(), 10u);
  EXPECT_EQ(byName.Frames[0].Name, "w1");
  EXPECT_EQ(byName.Frames[1].Name, "w2");
  EXPECT_EQ(byName.Frames[9].Name, "w10");

  // Escapes, and a number after a dot, which is no extension.
  const std::string escaped = Sheet(R"({"h\u00e9ro\ud83d\ude00\/\t.0": {"frame": )" + Rect(0, 0) + "}}");
  EXPECT_EQ(ReadSheetLayout(escaped, "s.json").Frames[0].Name, "h\xC3\xA9ro\xF0\x9F\x98\x80/\t.0");
}

TEST(SheetLayout, RefusesEachLayoutThatIsNotOneSpriteFilesFrames) {
  const std::string a0 = ByName("a_0.png", Rect(0, 0)), a1 = ByName("a_1.png", Rect(32, 0));
  const struct {
    std::string json, reason;
  } cases[] = {
      {R"({"meta": {"image": "s.png", "size": {"w": 1, "h": 1}}})", R"(it has no "frames")"},
      {R"({"frames": {)" + a0 + R"(}, "meta": {"size": {"w": 64, "h": 32}}})", R"(it has no "image" in "meta")"},
      {R"({"frames": {)" + a0 + R"(}, "meta": {"image": "s.png"}})", R"(it has no "size" in "meta")"},
      {R"({"frames": {)" + a0 + R"(}, "frames": {}, "meta": {}})", R"(it holds "frames" twice)"},
      {Sheet("{}"), R"("frames" holds no frame)"},
      {Sheet("[]"), R"("frames" holds no frame)"},
      {Sheet("7"), R"("frames" is neither an object nor a list)"},
      {Sheet("{" + a0 + "," + ByName("a_2.png", Rect(0, 0)) + "}"),
       R"(no frame is numbered 1, between "a_0.png" and "a_2.png")"},
      {Sheet("{" + ByName("a_2.png", Rect(0, 0)) + "," + ByName("a_3.png", Rect(0, 0)) + "}"),
       R"(the lowest number, of "a_2.png", is 2, where frames are numbered from 0 or 1)"},
      {Sheet("{" + a0 + "," + ByName("a_00.png", Rect(0, 0)) + "}"), R"("a_0.png" and "a_00.png" have the same number, 0)"},
      {Sheet("{" + a0 + "," + a0 + "}"), R"("a_0.png" and "a_0.png" have the same number, 0)"},
      {Sheet("{" + a0 + "," + ByName("b_1.png", Rect(0, 0)) + "}"),
       R"("a_0.png" and "b_1.png" are named differently, not only by their numbers)"},
      {Sheet("{" + a0 + "," + ByName("a_1.bmp", Rect(0, 0)) + "}"),
       R"("a_0.png" and "a_1.bmp" are named differently, not only by their numbers)"},
      {Sheet("{" + ByName("a.png", Rect(0, 0)) + "}"), R"("a.png" ends in no number)"},
      {Sheet("{" + a0 + "," + ByName("a_1.png", Rect(32, 0, 32, 16)) + "}"), R"("a_1.png" is 32 x 16, not 32 x 32 as "a_0.png")"},
      {Sheet("{" + ByName("a_0.png", Rect(0, 0, 256, 32)) + "}", R"({"w": 300, "h": 32})"),
       R"("a_0.png" is 256 x 32, larger than 255 x 255)"},
      {Sheet("{" + ByName("a_0.png", Rect(0, 0, 0, 32)) + "}"), R"("a_0.png" is 0 x 32, of no pixels)"},
      {Sheet("{" + a0 + "," + ByName("a_1.png", Rect(33, 0)) + "}"),
       R"("a_1.png" at x 33, y 0 is not inside the sheet of 64 x 32)"},
      {Sheet("{" + a0 + "," + ByName("a_1.png", Rect(32, 4294967295)) + "}"),
       R"("a_1.png" at x 32, y 4294967295 is not inside the sheet of 64 x 32)"},
      {Sheet("{" + a0 + "}", R"({"w": 16385, "h": 32})"), "a sheet of 16385 x 32, larger than 16384 x 16384"},
      {Sheet("{" + ByName("a_0.png", Rect(0, 0), R"(, "rotated": true)") + "}"), R"("a_0.png" is rotated, which is not read)"},
      {Sheet("{" + ByName("a_0.png", Rect(0, 0), R"(, "trimmed": true)") + "}"), R"("a_0.png" is trimmed, which is not read)"},
      {Sheet("{" + ByName("a_0.png", Rect(0, 0), R"(, "spriteSourceSize": {"x": 1, "y": 0, "w": 32, "h": 32})") + "}"),
       R"("a_0.png" is trimmed, which is not read)"},
      {Sheet("{" + ByName("a_0.png", Rect(0, 0), R"(, "sourceSize": {"w": 33, "h": 32})") + "}"),
       R"("a_0.png" is trimmed, which is not read)"},
      {Sheet(R"({"a_0.png": {"rotated": false}})"), R"("a_0.png" has no "frame")"},
      {Sheet(R"([{"frame": )" + Rect(0, 0) + "}]"), R"(frame 0 of "frames" has no "filename")"},
      {Sheet(R"({"a_0.png": {"frame": {"x": 0, "y": 0, "w": 32}}})"),
       R"(the "frame" of "a_0.png" lacks one of "x", "y", "w" and "h")"},
      {Sheet(R"({"a_0.png": {"frame": {"x": 0, "y": 0, "w": 32, "h": 32, "x": 1}}})"),
       R"(the "frame" of "a_0.png" holds "x" twice)"},
      {Sheet(R"({"a_0.png": {"frame": {"x": 0, "y": 0, "w": 32, "h": 32, "z": 1}}})"),
       R"(the "frame" of "a_0.png" holds "z", which it has not)"},
      {Sheet(R"({"a_0.png": {"frame": {"x": 0.5, "y": 0, "w": 32, "h": 32}}})"),
       "the number 0.5 where a whole number of 0 or more belongs"},
      {Sheet(R"({"a_0.png": {"frame": {"x": -1, "y": 0, "w": 32, "h": 32}}})"),
       "the number -1 where a whole number of 0 or more belongs"},
      {Sheet(R"({"a_0.png": {"frame": {"x": 1e2, "y": 0, "w": 32, "h": 32}}})"),
       "the number 1e2 where a whole number of 0 or more belongs"},
      {R"({"frames": {)" + a0 + R"(}, "meta": {"image": "../s.png", "size": {"w": 64, "h": 32}}})",
       R"(its "image", "../s.png", is not the name of a file beside it)"},
      {R"({"frames": {)" + a0 + R"(}, "meta": {"image": "c:s.png", "size": {"w": 64, "h": 32}}})",
       R"(its "image", "c:s.png", is not the name of a file beside it)"},
      {R"({"frames": {)" + a0 + R"(}, "meta": {"image": "..", "size": {"w": 64, "h": 32}}})",
       R"(its "image", "..", is not the name of a file beside it)"},
      {R"({"frames": {)" + a0 + R"(}, "meta": {"image": 1, "size": {"w": 64, "h": 32}}})", "not JSON: no string at byte 89"},
      {R"({"frames": {)" + a0 + R"(}, "meta": {"image": "s.gif", "size": {"w": 64, "h": 32}}})",
       R"(its "image", "s.gif", is named as neither a BMP nor a PNG file)"},
      {R"({"frames": {)" + a0 + R"(}, "meta": {"image": ".png", "size": {"w": 64, "h": 32}}})",
       R"(its "image", ".png", is named as neither a BMP nor a PNG file)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    ExpectRaises([&] { ReadSheetLayout(c.json, "dir/s.json"); }, "ESheetError",
                 "Cannot read sprite sheet dir/s.json: " + c.reason);
  }
}

TEST(SheetLayout, RefusesWhatIsNotStrictlyJson) {
  const std::string good = Sheet("{" + ByName("a_0.png", Rect(0, 0)) + "}");
  ASSERT_NO_THROW(ReadSheetLayout(good, "s.json"));
  std::string deep = "1";
  for (int k = 0; k < JsonReader::MaxDepth; ++k) deep = "[" + deep + "]";
  // As deep as it may be inside "meta", whose object is the second level.
  std::string deepest = "1";
  for (int k = 0; k < JsonReader::MaxDepth - 2; ++k) deepest = "[" + deepest + "]";
  ASSERT_NO_THROW(ReadSheetLayout(good.substr(0, good.size() - 2) + R"(, "layers": )" + deepest + "}}", "s.json"));
  const struct {
    std::string json, reason;
  } cases[] = {
      {"", "not JSON: the end, where a value belongs at byte 0"},
      {"[]", "not JSON: no object at byte 0"},
      {"\xEF\xBB\xBF" + good, "not JSON: no value at byte 0"},
      {good + ",", "not JSON: more after the value at byte " + std::to_string(good.size())},
      {good.substr(0, good.size() - 1), "not JSON: the end at byte " + std::to_string(good.size() - 1)},
      {R"({"frames": {}, })", "not JSON: no key at byte 15"},
      {R"({"a": [1, 2, ], "frames": {}})", "not JSON: no value at byte 13"},
      {R"({"a": 1 /* x */})", "not JSON: no '}' at byte 8"},
      {R"({'a': 1})", "not JSON: no key at byte 1"},
      {R"({"a": 01})", "not JSON: no '}' at byte 7"},
      {R"({"a": -})", "not JSON: a number without its digits at byte 7"},
      {R"({"a": 1.})", "not JSON: a number without its digits at byte 8"},
      {R"({"a": tru})", "not JSON: no true or false at byte 6"},
      {R"({"a": nul})", "not JSON: no value at byte 6"},
      {R"({"a": "x)" "\n" R"("})", "not JSON: a control character inside a string at byte 8"},
      {R"({"a": "\x"})", "not JSON: an escape that JSON has not at byte 9"},
      {R"({"a": "\u12g4"})", "not JSON: a \\u escape without 4 hexadecimal digits at byte 11"},
      {R"({"a": "\ud800"})", "not JSON: a \\u escape of a lone high surrogate at byte 13"},
      {R"({"a": "\ud800\u0041"})", "not JSON: a \\u escape of a lone high surrogate at byte 19"},
      {R"({"a": "\udc00"})", "not JSON: a \\u escape of a lone low surrogate at byte 13"},
      {"{\"a\": \"\xC3\x28\"}", "not JSON: a byte that is not UTF-8 at byte 7"},
      {"{\"a\": \"\xC0\xAF\"}", "not JSON: a byte that is not UTF-8 at byte 7"},
      {"{\"a\": \"\xED\xA0\x80\"}", "not JSON: a byte that is not UTF-8 at byte 7"},
      {"{\"a\": \"\xF4\x90\x80\x80\"}", "not JSON: a byte that is not UTF-8 at byte 7"},
      {R"({"a": "x)", "not JSON: the end, inside a string at byte 8"},
      {R"({"a": )" + deep + "}", "not JSON: more than 32 levels of nesting at byte " + std::to_string(6 + 31)},
      {R"({"a" 1})", "not JSON: no ':' at byte 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    ExpectRaises([&] { ReadSheetLayout(c.json, "s.json"); }, "ESheetError", "Cannot read sprite sheet s.json: " + c.reason);
  }
}

}  // namespace
