/*
 * Checks the names that TemporaryName makes from a target and an attempt number, and that they fit
 * the room reserved for them.
 */
#include "os/temporary_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TemporaryName, FollowsTheNameOrACutOfItWhereItWouldNotFit) {
  // With its suffix the last part of a name stays within 255 bytes: 251 + 4 for ".new", 249 + 6
  // for ".new42". Folders before it do not count.
  const std::string longest(255, 'a');
  // A character of two bytes across the cut at 251 bytes is left out whole.
  const std::string wide = std::string(250, 'b') + "\xC3\xA9" + "cd";
  const struct {
    std::string target;
    int attempt;
    std::string name;
  } cases[] = {
      {"art/hero.spr", 0, "art/hero.spr.new"},
      {"hero.spr", 1, "hero.spr.new1"},
      {"hero.spr", 10, "hero.spr.new10"},
      {"art/hero.spr", 99, "art/hero.spr.new99"},
      {"art/" + longest, 0, "art/" + longest.substr(0, 251) + ".new"},
      {longest, 42, longest.substr(0, 249) + ".new42"},
      {wide, 0, std::string(250, 'b') + ".new"},
  };
  for (const auto& [target, attempt, name] : cases) {
    std::string made;
    made.reserve(target.size() + TemporaryNameGrowth);
    // The same address after the call shows that the string was not reallocated.
    const char* const room = made.data();
    TemporaryName(target, attempt, made);
    EXPECT_EQ(made, name) << target << " " << attempt;
    EXPECT_EQ(made.data(), room) << "the reserved room did not hold " << made;
  }
}

}  // namespace
