#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"

// Runs `call` and checks that it raises a failure of `kind` with `message`.
template <class Call>
void ExpectRaises(Call&& call, const char* kind, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "raised nothing, expected " << kind << ": " << message;
  } catch (const Exception& failure) {
    EXPECT_STREQ(failure.Kind, kind);
    EXPECT_EQ(failure.Message, message);
  }
}
