#pragma once

#include <compare>
#include <set>
#include <tuple>

#include "kox/entity/entity.h"

namespace Simulation {

// One key that a collection of an entity holds: a member's, or an entry's.
struct Key {
  Kox::AttributeId collection;
  Kox::String8 key;
  char const* name;  // The collection's, for a message.
  // What holds the key now: a member, or an entry's record. Another means a replacement.
  void const* holder = nullptr;

  friend auto operator<=>(Key const& a, Key const& b) {
    return std::tie(a.collection, a.key) <=> std::tie(b.collection, b.key);
  }
  friend bool operator==(Key const& a, Key const& b) { return (a <=> b) == 0; }
};
using Keys = std::set<Key>;

// All the keys that the entity's collections hold; none for an entity of no catalogue type.
Keys keysOf(Kox::Entity const&);

}  // namespace Simulation
