#include "bmp2spr/sprite_writer.h"

#include "base/errors.h"
#include "os/os.h"

namespace {

// Blocks are written in batches of about this size.
constexpr std::size_t BatchSize = 256 << 10;

}  // namespace

SpriteWriter::SpriteWriter(const std::string& spriteName, std::size_t frames)
    : SpriteName(spriteName),
      Target(os::LinkTarget(spriteName)),
      Encoder(frames),
      BatchAt(Encoder.DirectorySize()) {}

void SpriteWriter::Add(std::size_t frame, const PackedFrame& packed) {
  Encoder.Add(frame, packed, Batch);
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
  Flush();
  const os::Bytes pieces[] = {Encoder.Directory(canvasWidth, canvasHeight)};
  if (!os::WriteAllAt(File->Handle(), 0, pieces)) throw EWriteError(RaiseSite());
  File->CloseReplacing(Target, SpriteName);
}
