#pragma once

#include "kox/core/cxx20.h"

#include <utility>

#include "kox/collections/hash_map.h"
#include "kox/core/ptr_interface.h"
#include "kox/core/string.h"

namespace Zorva {

// One entry of a value or reference collection. `Self` is the record class that derives from it.
template <class Self, class Key, class Value>
class Record : public Kox::PtrInterface {
 public:
  Record(Key key, Value value) : key_(key), value_(std::move(value)) {}

  Key fwkKey() const { return key_; }
  Value const& value() const { return value_; }
  // The text, or the entity referred to.
  auto* valuePtr() const {
    if constexpr (std::is_same_v<Value, Kox::String8>) {
      return &value_;
    } else {
      return value_.ptr();
    }
  }

 private:
  template <class, class, class>
  friend class Kox::HashMap;
  template <class, Kox::AttributeId>
  friend struct Entries;

  Key const key_;
  Value value_;
  Kox::Ptr<Self> fwkHmNext_;
};

}  // namespace Zorva
