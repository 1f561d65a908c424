#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kox/core/ptr_interface.h"

namespace Simulation {

// The transaction markers and settlements in one direction of a connection, whose bytes come in
// pieces.
class MarkerScanner {
 public:
  struct Marker {
    std::uint64_t entity;
    Kox::AttributeId collection;
    std::uint32_t type;    // Begin 0, abort 1, end 2.
    std::uint64_t endsAt;  // Counted from the first byte.
  };

  // The markers that these bytes complete.
  std::vector<Marker> feed(std::span<std::byte const>);
  // How many settlements the bytes so far have completed.
  std::size_t settlements() const { return settlements_; }
  // Where each settlement that the last bytes completed ends, counted from the first byte.
  std::vector<std::uint64_t> const& settledAt() const { return settledAt_; }

 private:
  std::vector<std::byte> pending_;
  std::uint64_t consumed_ = 0;  // The bytes before the first pending one.
  std::size_t settlements_ = 0;
  std::vector<std::uint64_t> settledAt_;
};

}  // namespace Simulation
