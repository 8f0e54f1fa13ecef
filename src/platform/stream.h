#pragma once
// Input streams. Readers take a few bytes at a time, so the stream keeps a
// buffer and goes to its source only when the buffer runs out; moving to a
// position inside the buffer costs nothing.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include "platform/os.h"

class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // The byte at the current position, and the position moves past it. A byte
  // that the source does not hold reads as 0.
  std::uint8_t ReadByte() {
    if (Next == End) Refill();
    return *Next++;
  }
  // Fills `bytes` from the current position, as ReadByte would one by one.
  void Read(std::span<std::uint8_t> bytes);

  std::uint64_t Position() const { return BufferStart + static_cast<std::uint64_t>(Next - Buffer.get()); }
  void SetPosition(std::uint64_t position);

 protected:
  // Copies up to `size` bytes from `position` of the source; fewer only
  // where the source ends.
  virtual std::size_t Fill(std::uint64_t position, std::uint8_t* buffer, std::size_t size) = 0;

 private:
  static constexpr std::size_t BufferSize = 64 * 1024;
  // Fills the buffer from the current position; never leaves it empty.
  void Refill();

  std::unique_ptr<std::uint8_t[]> Buffer;
  std::uint64_t BufferStart = 0;  // the source position of Buffer[0]
  std::uint64_t SourceEnd = UINT64_MAX;  // where the source was found to end
  const std::uint8_t* Next = nullptr;
  const std::uint8_t* End = nullptr;
};

// A stream over bytes held in memory.
class TMemoryStream : public TStream {
 public:
  explicit TMemoryStream(std::span<const std::uint8_t> bytes) : Bytes(bytes) {}

 protected:
  std::size_t Fill(std::uint64_t position, std::uint8_t* buffer, std::size_t size) override;

 private:
  std::span<const std::uint8_t> Bytes;
};

enum TFileMode { fmOpenRead, fmCreate };

// fmOpenRead opens an existing file for reading only and without sharing
// (EFOpenError); fmCreate creates or empties a file for writing
// (EFCreateError). A created file is kept only once Close has succeeded: a
// stream destroyed before that removes its file, so a failed write never
// leaves a partial file behind.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& name, TFileMode mode);
  ~TFileStream() override;

  // Writes the pieces one after another; EWriteError unless the file takes
  // every byte.
  void WriteBuffer(std::initializer_list<os::Bytes> pieces);
  // EWriteError if the system reports that the written bytes were not stored.
  void Close();

 protected:
  std::size_t Fill(std::uint64_t position, std::uint8_t* buffer, std::size_t size) override;

 private:
  std::string Name;
  TFileMode Mode;
  os::Handle File;
};
