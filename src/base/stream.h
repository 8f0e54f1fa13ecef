#pragma once
// Streams: reading an input through a buffer, and the file stream that opens
// an input or creates a picture.
//
// Readers take a few bytes at a time, so a stream keeps a buffer and goes to
// its source only when the buffer runs out; moving to a position inside the
// buffer costs nothing.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include "os/os.h"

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
  // where the source ends. A file raises EReadError for a read that the
  // system reports as failed.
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

// A reader over a file that is open already. It reads at positions of its
// own and owns nothing but its buffer, so several readers, each with its own
// buffer and position, can share one handle and read from several threads.
class THandleStream : public TStream {
 public:
  explicit THandleStream(os::Handle file) : File(file) {}

 protected:
  std::size_t Fill(std::uint64_t position, std::uint8_t* buffer, std::size_t size) override;

  os::Handle File;
};

enum TFileMode { fmOpenRead, fmCreate, fmCreateNew, fmCreateReplacement };

// A file that the stream opens and closes, for reading or for writing:
// - fmOpenRead opens an existing file for reading only and without sharing
//   (EFOpenError), and reads it as a THandleStream; Handle() lends the open
//   file to further readers.
// - fmCreate creates a picture file for writing, or replaces the one of that
//   name (EFCreateError);
//   fmCreateNew creates one only under a name that does not exist yet, and
//   so can never destroy anything (EFCreateError for a name that exists);
//   fmCreateReplacement creates the file that CloseReplacing is to put in
//   the place of the file `name`, the target (os::CreateReplacement).
//   A created file is kept only once Close has succeeded: a stream destroyed
//   before that removes its file, so a failed write never leaves a partial
//   file behind. The stream holds nothing that other streams share, so each
//   thread can write pictures of its own.
class TFileStream : public THandleStream {
 public:
  TFileStream(const std::string& name, TFileMode mode);
  ~TFileStream() override;

  // Reading (fmOpenRead); the file's size as it was opened.
  os::Handle Handle() const { return File; }
  std::uint64_t SizeAsOpened() const { return OpenedSize; }

  // Writing (fmCreate, fmCreateNew, fmCreateReplacement): the pieces one
  // after another; EWriteError unless the file takes every byte.
  void WriteBuffer(std::initializer_list<os::Bytes> pieces);
  // Closes the file; a second call does nothing. For a created file,
  // EWriteError (and the file discarded) if the system reports that the
  // written bytes were not stored.
  void Close();
  // Closes a file of fmCreateReplacement and puts it in the place of
  // `target`, which is replaced whole or not at all. EWriteError, as Close,
  // if its bytes may not have been stored; EFCreateError naming `shown`, the
  // target as the user named it, if it cannot take the target's place. The
  // file is removed on either.
  void CloseReplacing(const std::string& target, const std::string& shown);

 private:
  TFileMode Mode;
  std::uint64_t OpenedSize = 0;
};
