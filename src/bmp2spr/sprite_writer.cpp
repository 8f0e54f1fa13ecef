#include "bmp2spr/sprite_writer.h"

#include <utility>

#include "base/errors.h"
#include "os/os.h"

namespace {

// Blocks are written in batches of about this size. 1,500 blocks of 255 x 255,
// run in turn 15 times: 88 and 96 ms (medians of two sessions) in batches of
// 1 MiB, 94 and 101 ms of 256 KiB, 109 ms of 64 KiB.
constexpr std::size_t BatchSize = 1 << 20;
// Blocks of at least this size are written from where they were packed, as
// copying 1,500 blocks of 255 x 255 into the batch took the writing thread
// a sixth of its time; smaller ones are gathered, as Windows writes each
// piece with a call of its own.
constexpr std::size_t LargeBlock = 16 << 10;

}  // namespace

SpriteWriter::SpriteWriter(const std::string& spriteName, std::size_t frames)
    : SpriteName(spriteName),
      Target(os::LinkTarget(spriteName)),
      Encoder(frames),
      BatchAt(Encoder.DirectorySize()) {}

std::vector<std::uint8_t> SpriteWriter::Room() {
  if (Written.empty()) return {};
  std::vector<std::uint8_t> room = std::move(Written.back());
  Written.pop_back();
  room.clear();
  return room;
}

void SpriteWriter::Add(std::size_t frame, PackedFrame& packed) {
  if (!Encoder.Add(frame, packed)) return;
  BatchBytes += packed.Block.size();
  if (packed.Block.size() >= LargeBlock) {
    Batch.push_back(std::exchange(packed.Block, Room()));
    GatheringLast = false;
  } else {
    if (!GatheringLast) Batch.push_back(Room());
    GatheringLast = true;
    Batch.back().insert(Batch.back().end(), packed.Block.begin(), packed.Block.end());
  }
  if (BatchBytes >= BatchSize) Flush();
}

void SpriteWriter::Flush() {
  if (!File) {
    try {
      File.emplace(Target, fmCreateReplacement);
    } catch (const EFCreateError&) {
      throw EFCreateError(SpriteName, RaiseSite());
    }
    WriteOut.emplace(File->Handle());
  }
  Pieces.assign(Batch.begin(), Batch.end());
  if (!Pieces.empty() && !os::WriteAllAt(File->Handle(), BatchAt, Pieces)) throw EWriteError(RaiseSite());
  BatchAt += BatchBytes;
  WriteOut->Written(BatchAt);
  for (std::vector<std::uint8_t>& block : Batch) Written.push_back(std::move(block));
  Batch.clear();
  BatchBytes = 0;
  GatheringLast = false;
}

void SpriteWriter::Finish(std::uint8_t canvasWidth, std::uint8_t canvasHeight) {
  Flush();
  const os::Bytes pieces[] = {Encoder.Directory(canvasWidth, canvasHeight)};
  if (!os::WriteAllAt(File->Handle(), 0, pieces)) throw EWriteError(RaiseSite());
  WriteOut.reset();
  File->CloseReplacing(Target, SpriteName);
}
