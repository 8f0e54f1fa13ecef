/*
 * Replaces the global operator new and delete of the test program, so that one chosen allocation
 * can be made to fail. The array and nothrow forms of new go through the plain one, where each
 * request is counted once.
 */
#include "support/allocation_faults.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace faults {

namespace {

std::atomic<bool> Armed{false};
std::atomic<std::size_t> Made{0};
std::atomic<std::size_t> FailAt{0};

}  // namespace

void ArmAllocations(std::size_t number) {
  Made = 0;
  FailAt = number;
  // Set last, so that a thread that sees it set also sees the new count and number.
  Armed = true;
}

std::size_t DisarmAllocations() {
  Armed = false;
  return Made;
}

}  // namespace faults

// The replacements allocate with malloc and free with free, every form
// alike, so that the sanitizers see matching pairs.
void* operator new(std::size_t size) {
  // Each thread gets its own number from the increment, so exactly one request can match. Counting
  // starts at 1, so a FailAt of 0 matches none.
  if (faults::Armed && ++faults::Made == faults::FailAt) throw std::bad_alloc();
  // malloc(0) may return null, which would be taken for a failure.
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
