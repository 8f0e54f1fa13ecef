#include "os/temporary_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

constexpr std::uint64_t Seed = 0x1234;

TEST(TemporaryName, FollowsTheNameOrACutOfItWhereItWouldNotFit) {
  const std::string longest(255, 'a');
  // A character of two bytes across the cut at 251 bytes is left out whole.
  const std::string wide = std::string(250, 'b') + "\xC3\xA9" + "cd";
  const std::string drawn = [] {
    std::string name;
    TemporaryName("", 1, Seed, name);
    return name;
  }();
  const struct {
    std::string target;
    int attempt;
    std::string name;
  } cases[] = {
      {"art/hero.spr", 0, "art/hero.spr.new"},
      {"hero.spr", 1, "hero.spr" + drawn},
      {"art/" + longest, 0, "art/" + longest.substr(0, 251) + ".new"},
      {longest, 1, longest.substr(0, 243) + drawn},
      {wide, 0, std::string(250, 'b') + ".new"},
  };
  for (const auto& [target, attempt, name] : cases) {
    std::string made;
    made.reserve(target.size() + TemporaryNameGrowth);
    const char* const room = made.data();
    TemporaryName(target, attempt, Seed, made);
    EXPECT_EQ(made, name) << target << " " << attempt;
    EXPECT_EQ(made.data(), room) << "the reserved room did not hold " << made;
  }
}

// Past ".new", each attempt draws a name of its own, and another run's seed
// other names, so that no number of names left by killed runs takes them
// all.
TEST(TemporaryName, DrawsANameOfItsOwnForEachAttemptAndRun) {
  std::set<std::string> names;
  for (const std::uint64_t seed : {Seed, Seed + 1}) {
    for (int attempt = 1; attempt < TemporaryNames; ++attempt) {
      std::string name;
      TemporaryName("hero.spr", attempt, seed, name);
      EXPECT_EQ(name.size(), 8 + TemporaryNameGrowth) << name;
      EXPECT_TRUE(name.starts_with("hero.spr.new")) << name;
      EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 12), std::string::npos) << name;
      names.insert(name);
    }
  }
  EXPECT_EQ(names.size(), 2u * (TemporaryNames - 1));
}

}  // namespace
