// Counts and fails calls of operator new. A test program that uses this links allocations.cc.
#pragma once

#include <cstddef>

namespace Support {

// Watches this thread's allocations for as long as it lives. One at a time.
class Allocations {
 public:
  // The allocation with the number `failing`, counted from 1, raises std::bad_alloc.
  explicit Allocations(std::size_t failing = 0);
  Allocations(Allocations const&) = delete;
  Allocations& operator=(Allocations const&) = delete;
  ~Allocations();

  std::size_t count() const;
};

}  // namespace Support
