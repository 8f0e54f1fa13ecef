#pragma once
// Fails one allocation, the Nth: operator new is replaced in the test
// program, and while armed it counts and throws std::bad_alloc at call N.

#include <cstddef>

namespace faults {

// Counts the allocations from now on and fails allocation `number` (1 is
// the first; 0 fails none), from whichever thread it comes.
void ArmAllocations(std::size_t number);
// Stops counting; the number of allocations made since ArmAllocations.
std::size_t DisarmAllocations();

}  // namespace faults
