/*
 * Saves the calling thread's affinity mask, narrows it to the lowest processor in it, and restores
 * it on destruction; threads started meanwhile inherit the narrowed mask.
 */
#include "support/one_processor.h"

#include <gtest/gtest.h>

OnOneProcessor::OnOneProcessor() {
  EXPECT_EQ(sched_getaffinity(0, sizeof Before, &Before), 0);
  int first = 0;
  while (first < CPU_SETSIZE - 1 && !CPU_ISSET(first, &Before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
}

OnOneProcessor::~OnOneProcessor() { EXPECT_EQ(sched_setaffinity(0, sizeof Before, &Before), 0); }
