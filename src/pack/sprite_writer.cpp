/*
 * Gathers the blocks of packed frames in memory, writes them in batches past the space kept for
 * the directory, and writes the directory last. Add fills a frame's record and queues its block
 * unless the same key already has a position; Flush moves the queue to the file. Finish comes
 * last, as it closes the file into its place.
 */
#include "pack/sprite_writer.h"

#include "platform/errors.h"
#include "platform/os.h"

namespace {

constexpr std::size_t HeaderSize = 4, RecordSize = 8;
// Blocks are written in batches of about this size.
constexpr std::size_t BatchSize = 256 << 10;

}  // namespace

SpriteWriter::SpriteWriter(const std::string& spriteName, std::size_t frames)
    : SpriteName(spriteName),
      Target(os::LinkTarget(spriteName)),
      Directory(HeaderSize + RecordSize * frames),
      BatchAt(Directory.size()) {
  Directory[0] = static_cast<std::uint8_t>(frames);
  Directory[1] = static_cast<std::uint8_t>(frames >> 8);
}

void SpriteWriter::Add(std::size_t frame, const PackedFrame& packed) {
  std::uint8_t* record = Directory.data() + HeaderSize + RecordSize * frame;
  // A frame of background only keeps a record of zeros.
  if (packed.Block.empty()) return;
  // A new block starts after all bytes written and queued: with 2 frames the directory takes 4 + 8
  // * 2 = 20 bytes, so the first block lies at 20. A known key keeps its earlier position.
  const std::uint64_t end = BatchAt + Batch.size();
  const auto [block, added] = Written.try_emplace(packed.Key, static_cast<std::uint32_t>(end));
  if (added) Batch.insert(Batch.end(), packed.Block.begin(), packed.Block.end());
  const std::uint32_t position = block->second;
  record[0] = packed.Entry.Left;
  record[1] = packed.Entry.Top;
  record[2] = packed.Entry.Columns;
  record[3] = packed.Entry.Rows;
  record[4] = static_cast<std::uint8_t>(position);
  record[5] = static_cast<std::uint8_t>(position >> 8);
  record[6] = static_cast<std::uint8_t>(position >> 16);
  record[7] = static_cast<std::uint8_t>(position >> 24);
  if (Batch.size() >= BatchSize) Flush();
}

void SpriteWriter::Flush() {
  if (!File) {
    try {
      File.emplace(Target, fmCreateReplacement);
    } catch (const EFCreateError&) {
      throw EFCreateError(SpriteName, RaiseSite());
    }
  }
  const os::Bytes pieces[] = {Batch};
  if (!Batch.empty() && !os::WriteAllAt(File->Handle(), BatchAt, pieces)) throw EWriteError(RaiseSite());
  BatchAt += Batch.size();
  Batch.clear();
}

void SpriteWriter::Finish(std::uint8_t canvasWidth, std::uint8_t canvasHeight) {
  // Creates the file even if no frame had a block, since the directory needs it open.
  Flush();
  Directory[2] = canvasWidth;
  Directory[3] = canvasHeight;
  const os::Bytes pieces[] = {Directory};
  if (!os::WriteAllAt(File->Handle(), 0, pieces)) throw EWriteError(RaiseSite());
  File->CloseReplacing(Target, SpriteName);
}
