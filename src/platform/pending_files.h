#pragma once
// The files that the process is writing, so that an interrupt can discard
// them. A backend adds a file as it creates it and drops it as it closes it,
// while it holds the list of its thread; an interrupt holds the lists of all
// threads for good, so that no file is created or closed unseen by it.

#include <mutex>
#include <string>

#include "platform/os.h"

namespace os::pending {

// The list of the calling thread; each thread has its own, so that threads
// wait for none but an interrupt.
std::unique_lock<std::mutex> Hold();
// Both while holding the list.
void Add(Handle file, const std::string& name);
// The name that the file was added with; empty for a file not on the list.
std::string Drop(Handle file);

// Discards every file being written by its name, and keeps the lists held
// for good, so that nothing is created or closed while the interrupt ends
// the process.
void DiscardAllAndHold(void (*discard)(const std::string& name));

}  // namespace os::pending
