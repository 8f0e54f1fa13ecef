#pragma once
// Tests of names read in code page 932, as a Japanese Windows reads them:
// skipped where the process reads them in another.

#include <windows.h>

#include <gtest/gtest.h>

class InCodePage932 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != 932)
      GTEST_SKIP() << "names are read in code page " << GetACP() << " here, not 932; Wine reads them in 932"
                   << " with LANG=ja_JP.UTF-8 where the system has that locale";
  }
};
