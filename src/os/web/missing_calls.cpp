// What the POSIX backend calls that WebAssembly has no use for.

#include <errno.h>
#include <link.h>
#include <sched.h>

#include <bitset>
#include <cstddef>

// There is no loader and no loaded object: a module's code is not placed at
// an address, so a code address is already its position in the module, and
// the backend's CodeOffset keeps it as it is.
extern "C" int dl_iterate_phdr(int (*)(dl_phdr_info*, std::size_t, void*), void*) { return 0; }

// A page runs the tool on one thread, and has no processors to choose from:
// the backend then takes the machine's count, which is 1.
extern "C" int sched_getaffinity(pid_t, std::size_t, cpu_set_t*) {
  errno = ENOSYS;
  return -1;
}

// CPU_COUNT, which the backend uses on a set that the call above gave.
extern "C" int __sched_cpucount(std::size_t size, const cpu_set_t* set) {
  int count = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(set);
  for (std::size_t k = 0; k < size; ++k) count += static_cast<int>(std::bitset<8>(bytes[k]).count());
  return count;
}
