// A block is stored once for the frames that use it, and only for frames
// whose bytes are the same: two blocks whose keys match are compared, the
// earlier one read back from the new sprite file once it has been written.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bmp2spr/frame_block.h"
#include "bmp2spr/sprite_writer.h"
#include "sprite/sprite.h"
#include "support/fixtures.h"

namespace {

TEST(BlockReuse, TakesAnEarlierBlockOnlyForTheSameBytes) {
  std::mt19937 random(3);
  const auto square = [&](int side) {
    Bytes indices(static_cast<std::size_t>(side) * side);
    for (std::uint8_t& index : indices) index = static_cast<std::uint8_t>(random());
    return indices;
  };
  struct Case {
    int Side;
    Bytes Block;
    BlockKey Key;
    int Same = -1;  // the earlier frame whose block it is
  };
  constexpr BlockKey Shared{1, 1}, SharedLarge{2, 2};
  const Bytes a = square(3), b = square(3), large = square(200), other = square(200);
  // Blocks that share a key: small ones compared while they are gathered,
  // then, after more than a MiB of others, read back from the file; one of
  // another size; large ones compared where they were packed.
  std::vector<Case> cases = {{3, a, Shared}, {3, b, Shared}, {3, a, Shared, 0}};
  for (std::uint64_t k = 0; k < 20; ++k) cases.push_back({255, square(255), {k + 3, 0}});
  const int after = static_cast<int>(cases.size());
  for (const Case& more : {Case{3, a, Shared, 0}, Case{3, b, Shared, 1}, Case{3, square(3), Shared},
                           Case{2, square(2), Shared}, Case{200, large, SharedLarge}, Case{200, other, SharedLarge},
                           Case{200, large, SharedLarge, after + 4}})
    cases.push_back(more);

  TempFolder folder;
  SpriteWriter writer((folder.Path() / "hero.spr").string(), cases.size());
  std::vector<Frame> frames;
  std::vector<std::uint32_t> positions;
  auto end = static_cast<std::uint32_t>(DirectoryEnd(cases.size()));
  for (std::size_t frame = 0; frame < cases.size(); ++frame) {
    const Case& test = cases[frame];
    const auto side = static_cast<std::uint8_t>(test.Side);
    PackedFrame packed;
    packed.Entry = {0, 0, side, side, 0};
    packed.Block = test.Block;
    packed.Key = test.Key;
    writer.Add(frame, packed);
    positions.push_back(test.Same < 0 ? end : positions[test.Same]);
    if (test.Same < 0) end += static_cast<std::uint32_t>(test.Block.size());
    frames.push_back({0, 0, side, side, test.Same < 0 ? test.Block : Bytes{}});
    if (test.Same >= 0) frames.back().At = positions.back();
  }
  writer.Finish(255, 255);
  EXPECT_TRUE(ReadFile(folder.Path() / "hero.spr") == SpriteFile(255, 255, frames))
      << "a block taken for another whose key it shares";
}

}  // namespace
