// WebAssembly has no loader and no loaded objects: a module's code is not
// placed at an address, so a code address is already its position in the
// module, and the POSIX backend's CodeOffset keeps it as it is.

#include <link.h>

#include <cstddef>

extern "C" int dl_iterate_phdr(int (*)(dl_phdr_info*, std::size_t, void*), void*) { return 0; }
