#include "base/stream.h"

#include <algorithm>
#include <cstring>

#include "base/errors.h"

void TStream::SetPosition(std::uint64_t position) {
  if (Buffer && position >= BufferStart && position - BufferStart <= static_cast<std::uint64_t>(End - Buffer.get())) {
    Next = Buffer.get() + (position - BufferStart);
    return;
  }
  // The next read fills the buffer from here (and makes it, the first time).
  BufferStart = position;
  Next = End = Buffer.get();
}

void TStream::Read(std::span<std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (Next == End) Refill();
    const std::size_t count = std::min<std::size_t>(bytes.size(), End - Next);
    std::memcpy(bytes.data(), Next, count);
    Next += count;
    bytes = bytes.subspan(count);
  }
}

void TStream::Refill() {
  const std::uint64_t position = Position();
  if (!Buffer) Buffer = std::make_unique<std::uint8_t[]>(BufferSize);
  std::size_t filled = 0;
  if (position < SourceEnd) {
    filled = Fill(position, Buffer.get(), BufferSize);
    if (filled < BufferSize) SourceEnd = position + filled;
  }
  // Past the end of the source the buffer is zeros, so a block that lies
  // beyond it costs no more than one that lies within.
  std::memset(Buffer.get() + filled, 0, BufferSize - filled);
  BufferStart = position;
  Next = Buffer.get();
  End = Buffer.get() + BufferSize;
}

std::size_t TMemoryStream::Fill(std::uint64_t position, std::uint8_t* buffer, std::size_t size) {
  if (position >= Bytes.size()) return 0;
  const std::size_t count = std::min<std::uint64_t>(size, Bytes.size() - position);
  std::memcpy(buffer, Bytes.data() + position, count);
  return count;
}

std::size_t THandleStream::Fill(std::uint64_t position, std::uint8_t* buffer, std::size_t size) {
  const std::size_t filled = os::ReadAt(File, position, buffer, size, size);
  if (filled == os::ReadFailed) throw EReadError(RaiseSite());
  return filled;
}

static os::Handle Open(const std::string& name, TFileMode mode, std::uint64_t& size) {
  if (mode == fmOpenRead) {
    const os::Handle file = os::OpenRead(name, size);
    if (file == os::NoHandle) throw EFOpenError(name, RaiseSite());
    return file;
  }
  const os::Handle file = mode == fmCreate      ? os::Create(name)
                          : mode == fmCreateNew ? os::CreateNew(name)
                                                : os::CreateReplacement(name);
  if (file == os::NoHandle) throw EFCreateError(name, RaiseSite());
  return file;
}

TFileStream::TFileStream(const std::string& name, TFileMode mode)
    : THandleStream(os::NoHandle), Mode(mode) {
  // Opened last, so that nothing can fail once the file is open and the
  // destructor would not run to close it.
  File = Open(name, mode, OpenedSize);
}

TFileStream::~TFileStream() {
  if (File == os::NoHandle) return;
  if (Mode == fmOpenRead)
    os::Close(File);
  else
    os::Discard(File);
}

void TFileStream::WriteBuffer(std::initializer_list<os::Bytes> pieces) {
  if (!os::WriteAll(File, pieces)) throw EWriteError(RaiseSite());
}

void TFileStream::Close() {
  if (File == os::NoHandle) return;
  const bool stored = os::Close(File);
  File = os::NoHandle;
  // A created file that was not stored has been discarded by os::Close.
  if (!stored && Mode != fmOpenRead) throw EWriteError(RaiseSite());
}

void TFileStream::CloseReplacing(const std::string& target, const std::string& shown) {
  // Should it run out of memory, the backend throws before it takes the
  // file, which the destructor then discards.
  const os::Replaced outcome = os::CloseReplacing(File, target);
  File = os::NoHandle;
  switch (outcome) {
    case os::Replaced::Yes:
      return;
    case os::Replaced::NotStored:
      throw EWriteError(RaiseSite());
    case os::Replaced::NotRenamed:
      throw EFCreateError(shown, RaiseSite());
  }
}
