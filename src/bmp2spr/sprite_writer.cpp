#include "bmp2spr/sprite_writer.h"

#include <algorithm>
#include <utility>

#include "base/errors.h"
#include "os/os.h"

namespace {

// Blocks are written in batches that end on a multiple of this size in the
// file, the rest of a block going with the next batch, so that the system
// can keep the file in pieces of this size. 1,500 blocks of 255 x 255, run
// in turn 15 times: 88 and 96 ms (medians of two sessions) in batches of
// about 1 MiB, 94 and 101 ms of 256 KiB, 109 ms of 64 KiB; and 21 to 25
// times, with 8 threads packing, 86, 92 and 95 ms with batches that end on
// a MiB against 93, 100 and 98 ms with 6 threads and batches that do not.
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
      BatchAt(Encoder.DirectorySize()) {
  // Made before any picture is read: a sprite file that cannot be replaced
  // (a folder, a pipe, a link to nothing, on Windows a read-only one or one
  // that another program holds) is told before the work, not after it.
  try {
    File.emplace(Target, fmCreateReplacement);
  } catch (const EFCreateError&) {
    throw EFCreateError(SpriteName, RaiseSite());
  }
  WriteOut.emplace(File->Handle());
}

std::vector<std::uint8_t> SpriteWriter::Room() {
  if (Written.empty()) return {};
  std::vector<std::uint8_t> room = std::move(Written.back());
  Written.pop_back();
  room.clear();
  return room;
}

void SpriteWriter::Add(std::size_t frame, PackedFrame& packed) {
  if (!Encoder.Add(frame, packed, [this](std::uint32_t position, os::Bytes block) { return Holds(position, block); }))
    return;
  BatchBytes += packed.Block.size();
  if (packed.Block.size() >= LargeBlock) {
    Batch.push_back({std::exchange(packed.Block, Room())});
  } else {
    if (Batch.empty() || !Batch.back().Large.empty()) Batch.emplace_back();
    Batch.back().Gathered += packed.Block.size();
    Gathered.insert(Gathered.end(), packed.Block.begin(), packed.Block.end());
  }
  if (BatchBytes >= BatchSize) Flush(false);
}

os::Bytes SpriteWriter::Unwritten(std::size_t k, std::size_t& gathered) const {
  const Piece& piece = Batch[k];
  if (!piece.Large.empty()) return os::Bytes(piece.Large).subspan(k == 0 ? FrontWritten : 0);
  gathered += piece.Gathered;
  return os::Bytes(Gathered).subspan(gathered - piece.Gathered, piece.Gathered);
}

bool SpriteWriter::Holds(std::uint32_t position, os::Bytes block) {
  if (position < BatchAt) {
    const auto written = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), BatchAt - position));
    ReadBack.resize(written);
    if (os::ReadAt(File->Handle(), position, ReadBack.data(), written, written) != written)
      throw EReadError(RaiseSite());
    if (!std::equal(ReadBack.begin(), ReadBack.end(), block.begin())) return false;
    block = block.subspan(written);
    position += static_cast<std::uint32_t>(written);
  }
  std::uint64_t at = BatchAt;
  for (std::size_t k = 0, gathered = 0; !block.empty() && k < Batch.size(); ++k) {
    const os::Bytes piece = Unwritten(k, gathered);
    if (position < at + piece.size()) {
      const os::Bytes part = piece.subspan(static_cast<std::size_t>(position - at));
      const std::size_t size = std::min(part.size(), block.size());
      if (!std::equal(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(size), block.begin())) return false;
      block = block.subspan(size);
      position += static_cast<std::uint32_t>(size);
    }
    at += piece.size();
  }
  return block.empty();
}

void SpriteWriter::Flush(bool whole) {
  std::uint64_t end = BatchAt + BatchBytes;
  if (!whole) end -= end % BatchSize;  // a batch holds at least BatchSize, so a multiple of it
  // The pieces up to `end`: the unwritten part of the first, and of the last
  // as much as fits.
  Pieces.clear();
  std::size_t done = 0;  // of Batch, those written whole
  std::size_t gathered = 0;  // of Gathered, the bytes written
  for (std::uint64_t left = end - BatchAt; left > 0;) {
    const os::Bytes rest = Unwritten(done, gathered);
    const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(rest.size(), left));
    Pieces.push_back(rest.first(taken));
    left -= taken;
    if (taken < rest.size()) {
      Piece& part = Batch[done];
      if (part.Large.empty()) {
        gathered -= rest.size() - taken;
        part.Gathered -= taken;
      } else {
        FrontWritten += taken;
      }
      break;
    }
    FrontWritten = 0;
    ++done;
  }
  if (!Pieces.empty() && !os::WriteAllAt(File->Handle(), BatchAt, Pieces)) throw EWriteError(RaiseSite());
  BatchBytes -= static_cast<std::size_t>(end - BatchAt);
  BatchAt = end;
  WriteOut->Written(BatchAt);
  Gathered.erase(Gathered.begin(), Gathered.begin() + static_cast<std::ptrdiff_t>(gathered));
  for (std::size_t k = 0; k < done; ++k)
    if (!Batch[k].Large.empty()) Written.push_back(std::move(Batch[k].Large));
  Batch.erase(Batch.begin(), Batch.begin() + static_cast<std::ptrdiff_t>(done));
}

void SpriteWriter::Finish(std::uint8_t canvasWidth, std::uint8_t canvasHeight) {
  Flush(true);
  const os::Bytes pieces[] = {Encoder.Directory(canvasWidth, canvasHeight)};
  if (!os::WriteAllAt(File->Handle(), 0, pieces)) throw EWriteError(RaiseSite());
  WriteOut.reset();
  File->CloseReplacing(Target, SpriteName);
}
