#pragma once

#include <gtest/gtest.h>

#include <string>

namespace Support {

// The message of the Exception that `action` throws. The test fails if it throws none.
template <class Exception, class Action>
std::string raised(Action const& action) {
  try {
    action();
  } catch (Exception const& exception) {
    return exception.what();
  }
  ADD_FAILURE() << "nothing was thrown";
  return {};
}

}  // namespace Support
