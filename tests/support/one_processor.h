#pragma once
// The test's process on one processor of its affinity mask, as under
// `taskset -c 0`, until the object goes.

#include <sched.h>

class OnOneProcessor {
 public:
  OnOneProcessor();
  ~OnOneProcessor();

 private:
  cpu_set_t Before;
};
