#pragma once

#include "kox/core/cxx20.h"

#include <cstdint>

namespace Kox {

// What every collection knows about itself.
class BaseCollection {
 public:
  BaseCollection(BaseCollection const&) = delete;
  BaseCollection& operator=(BaseCollection const&) = delete;

  // Changes with every insertion and removal.
  std::uint32_t version() const { return version_; }
  std::uint32_t count() const { return count_; }
  bool empty() const { return count_ == 0; }

 protected:
  BaseCollection() = default;
  ~BaseCollection() = default;

  void countInsertion() {
    ++version_;
    ++count_;
  }
  void countRemoval() {
    ++version_;
    --count_;
  }

  std::uint32_t version_ = 0;
  std::uint32_t count_ = 0;
};

}  // namespace Kox
