#pragma once
// The files that the POSIX backend holds open, one record each by
// descriptor: what each file is, so that no picture is written over an
// input and an interrupt finds every picture being written.

#include <sys/types.h>

#include <string>

#include "os/pictures_out_of_order.h"

namespace os::open_files {

struct FileId {
  dev_t Device;
  ino_t Inode;
};

// What a descriptor is to the backend.
enum class State : unsigned char {
  Closed,  // or not the backend's to know: standard input, output and error
  Input,
  // A file from Create, CreateNew or CreateReplacement, being written until
  // it is closed whole or discarded.
  Picture,
};

// The record of a file just opened, by the thread that holds it; std::bad_alloc
// where the table has to grow and cannot. An input's costs a store and takes
// no lock, so threads that read pictures never wait for each other here.
void AddInput(int fd, FileId id);
// `name` as the picture was created, empty for an unnamed file; `oldSize`
// the size of an existing file written over, else -1; `setId` the
// set-user-ID and set-group-ID bits that a replacement is to be given once
// it is written.
void AddPicture(int fd, std::string name, off_t oldSize, mode_t setId = 0);

// What `fd` is; for the thread that holds it, or for a descriptor that no
// thread opens or closes meanwhile.
State StateOf(int fd);

struct Picture {
  std::string Name;
  off_t OldSize;
  mode_t SetId;
};

// Takes the record of the file off, as the thread that holds the file closes
// or discards it, before the descriptor goes and may be given to another
// file; from then on the file is that thread's alone. A picture counts as
// being written all the same until the thread has done so, as it holds off
// interrupts meanwhile.
void TakeInput(int fd);
Picture TakePicture(int fd);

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
