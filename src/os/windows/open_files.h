#pragma once
// The files that the Windows backend is writing, one record each by handle,
// so that an interrupt finds every picture being written. Inputs need no
// record: the tool opens them shared with no one, so no picture can be
// opened over one.

#include <windows.h>

#include <string>

#include "os/pictures_out_of_order.h"

namespace os::open_files {

// A file from Create or CreateNew, being written until it is closed whole
// or discarded. Throws std::bad_alloc if memory runs out, and the file is
// then not on the table.
void Add(HANDLE file);

// Takes the record of the file off, as the thread that holds the file closes
// or discards it; false for a file not on the table. The file counts as
// being written all the same until the thread has done so, as it holds off
// interrupts meanwhile.
bool Take(HANDLE file);

// Empties the file through its handle, so that no other name of it keeps any
// of its bytes, and marks it for deletion through the same handle, so that
// exactly the file written goes (through a symbolic link the target, and the
// link stays), whatever has become of its name. The handle is left open; the
// file goes as the last handle to it closes.
void DiscardOpen(HANDLE file);

// The pictures that several threads write out of frame order
// (os::StartOutOfOrder), by the names that the file calls take.
PicturesOutOfOrder<std::wstring>& OutOfOrder();

// Discards every picture being written, and removes those of OutOfOrder
// that an interrupt takes back, once it holds off every other call that
// creates, writes, closes or discards a file. Allocates nothing.
void DiscardAll();

}  // namespace os::open_files
