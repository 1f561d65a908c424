// How each type of value travels on an attribute log.
#pragma once

#include <type_traits>

#include "kox/attrlog/cell_id_log.h"
#include "kox/attrlog/stream_adapter.h"
#include "zorva/model/arg_index.h"
#include "zorva/model/attribute_kinds.h"

namespace Zorva {

inline Kox::Ptr<Kox::NboAttrLog::Out> const& operator<<(Kox::Ptr<Kox::NboAttrLog::Out> const& out,
                                                        ArgIndex index) {
  return out << index.value();
}

// The header of a plain attribute's message. It gives the length of flags and counts.
template <class Value>
Kox::NboAttrLog::MsgHeader headerFor(Kox::EntityId entity, Kox::AttributeId attribute) {
  if constexpr (std::is_integral_v<Value>) {
    return {entity, attribute, false, std::is_same_v<Value, bool> ? 1U : 4U};
  } else {
    return {entity, attribute};
  }
}

// Whether a reference is among the arguments that its holder is built from.
enum class Role : bool { attribute, constructorArgument };

// The value as a log's writers take it. For a reference that is the entity's identifier, which may
// raise Kox::AttrLogRecordException or Kox::EntityIdUnavailableException.
template <class Value>
auto wireForm(Kox::Ptr<Kox::NboAttrLog::Out> const& out, Value const& value,
              Role role = Role::attribute) {
  if constexpr (isPtr<Value>) {
    bool const isArgument = role == Role::constructorArgument;
    return value ? value->entityId(out, isArgument, true, true).value() : 0ULL;
  } else if constexpr (std::is_enum_v<Value>) {
    return static_cast<int>(value);
  } else {
    return value;
  }
}

// Reads any value but a text in chunks. An enumeration's number is taken as it comes.
template <class Value>
Value nextValue(Kox::NboAttrLog::In& in) {
  if constexpr (isPtr<Value>) {
    return in.nextEntity<std::remove_reference_t<decltype(*Value())>>();
  } else if constexpr (std::is_base_of_v<Kox::String8, Value>) {
    return in.nextString();
  } else if constexpr (std::is_same_v<Value, bool>) {
    return in.nextbool();
  } else if constexpr (std::is_same_v<Value, int>) {
    return in.nextS32();
  } else if constexpr (std::is_same_v<Value, double>) {
    return in.nextSeconds();
  } else if constexpr (std::is_same_v<Value, Cell::CellId>) {
    return in.nextU16();
  } else {
    return static_cast<Value>(in.nextU32());
  }
}

}  // namespace Zorva
