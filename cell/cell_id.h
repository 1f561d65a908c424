#pragma once

#include "kox/core/cxx20.h"

#include <compare>
#include <cstdint>

namespace Kox {
class KoxType;
}  // namespace Kox

namespace Cell {

// Names one cell of the platform.
class CellId {
 public:
  constexpr CellId(std::uint16_t value = 0) : value_(value) {}

  static Kox::KoxType* _fwkType();

  constexpr std::uint16_t value() const { return value_; }
  constexpr auto operator<=>(CellId const&) const = default;

 private:
  std::uint16_t value_;
};

}  // namespace Cell
