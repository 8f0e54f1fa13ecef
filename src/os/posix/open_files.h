#pragma once
// The files that the POSIX backend holds open, one record each by
// descriptor: what each file is, so that no picture is written over an
// input and an interrupt finds every picture being written.

#include <sys/types.h>

#include <optional>
#include <string>

#include "os/pictures_out_of_order.h"

namespace os::open_files {

struct FileId {
  dev_t Device;
  ino_t Inode;
  bool operator==(const FileId&) const = default;
};

enum class Role {
  Input,
  // A file from Create or CreateNew, being written until it is closed whole
  // or discarded.
  Picture,
};

struct OpenFile {
  Role Kind;
  FileId Id;           // of an input
  std::string Name;    // of a picture, as it was created; empty for an unnamed file
  off_t OldSize = -1;  // of a picture written over an existing file, the size it had; else -1
};

void Add(int fd, OpenFile file);

// Takes the record of the file off, as the thread that holds the file closes
// or discards it; from then on the file is that thread's alone. A picture
// counts as being written all the same until the thread has done so, as it
// holds off interrupts meanwhile.
std::optional<OpenFile> Take(int fd);

bool IsOpenInput(const FileId& file);

// Empties the picture through its descriptor, so that no other name of it
// keeps any of its bytes, and removes it: through a symbolic link the link's
// target, and the link stays. The descriptor is left open; an unnamed file
// goes as it closes.
void DiscardOpen(int fd, const std::string& name);

// The same for a picture whose descriptor is closed already.
void DiscardClosed(const std::string& name);

// The pictures that several threads write out of frame order
// (os::StartOutOfOrder), by their names as created.
PicturesOutOfOrder<std::string>& OutOfOrder();

// Discards every picture being written, and removes those of OutOfOrder
// that an interrupt takes back, once it holds off every other call that
// creates, writes, closes or discards a file.
void DiscardAll();

}  // namespace os::open_files
