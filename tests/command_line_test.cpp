#include "os/command_line.h"

#include <gtest/gtest.h>

namespace {

using Arguments = std::vector<std::string>;

TEST(SplitCommandLine, FollowsBlanksAndQuotesOnly) {
  const struct {
    std::string line;
    // Text touching a quoted part joins it, an empty pair of quotes standing alone is an empty
    // argument, and a quote left open runs to the end.
    Arguments arguments;
  } cases[] = {
      {"", {}},
      {" \t\r\n", {}},
      {"tool", {"tool"}},
      {"a \"b c\"d  e", {"a", "b cd", "e"}},
      {"  lead\x01\x1F\x20trail  ", {"lead", "trail"}},
      {"\"\"", {""}},
      {"a \"\" b", {"a", "", "b"}},
      {"\"abc", {"abc"}},
      {"x\"\"y", {"xy"}},
      {"\"my sprites\\hero.spr\" low.pal", {"my sprites\\hero.spr", "low.pal"}},
      {"a\\\"b c\\\" d", {"a\\b c\\", "d"}},     // a backslash escapes nothing
      {"\"\t\x01\"", {"\t\x01"}},
      {"\x7F\xFF\x21", {"\x7F\xFF\x21"}},  // bytes above the blanks are ordinary
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
}

}  // namespace
