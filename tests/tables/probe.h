// A type of the tests' own, whose table each test fills with the numbers that it is given. Its rows
// borrow Config's modTime accessors, since the rules read only a row's number and kind.
#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

#include "zorva/model/attributes.h"

// PROBE_BASE is Kox::Entity, or a model type to derive from.
struct Probe {};

template <>
struct Zorva::TypeInfo<Probe> {
  using Base = PROBE_BASE;
  static constexpr char const* name = "Probe";
};

template <Kox::AttributeId Id>
using ModTimeRow = Zorva::Plain<Id, &Zorva::Config::modTime, &Zorva::Config::modTimeIs,
                                &Zorva::Config::NotifieeConst::onModTime>;

template <Kox::AttributeId... Ids>
inline constexpr auto rowsNumbered = std::tuple{ModTimeRow<Ids>{"modTime"}...};

// That many rows, numbered on from `first`.
template <Kox::AttributeId first, std::size_t... Offsets>
constexpr auto rowsFrom(std::index_sequence<Offsets...>) {
  return rowsNumbered<first + static_cast<Kox::AttributeId>(Offsets)...>;
}
