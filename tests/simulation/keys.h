#pragma once

#include <compare>
#include <set>
#include <tuple>

#include "kox/entity/entity.h"
#include "zorva/model/arg_index.h"

namespace Simulation {

// One key that a collection of an entity holds: a member's, or an entry's.
struct Key {
  Kox::AttributeId collection;
  Kox::String8 key;
  char const* name;  // The collection's, for a message.
  // What holds the key now: a member, or the entity that an entry refers to; or an entry's text.
  // Another means a replacement, even where a new record has taken the old one's place in memory.
  void const* holder = nullptr;
  Kox::String8 text{};

  bool isHeldAlike(Key const& other) const { return holder == other.holder && text == other.text; }

  friend auto operator<=>(Key const& a, Key const& b) {
    return std::tie(a.collection, a.key) <=> std::tie(b.collection, b.key);
  }
  friend bool operator==(Key const& a, Key const& b) { return (a <=> b) == 0; }
};
using Keys = std::set<Key>;

// All the keys that the entity's collections hold; none for an entity of no catalogue type.
Keys keysOf(Kox::Entity const&);

// A collection's key as a Key shows it.
Kox::String8 textOf(Kox::Name const&);
Kox::String8 textOf(unsigned);
Kox::String8 textOf(Zorva::ArgIndex);

}  // namespace Simulation
