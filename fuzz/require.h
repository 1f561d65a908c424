#pragma once

#include <cstdlib>
#include <iostream>
#include <string_view>

namespace Fuzz {

// Ends the process, so that libFuzzer saves the input, unless a promise has been kept.
inline void require(bool kept, std::string_view promise, std::string_view detail = {}) {
  if (kept) return;
  std::cerr << "broken promise: " << promise << '\n' << detail << '\n';
  std::abort();
}

}  // namespace Fuzz
