// What introspection knows about the types beyond their attribute tables.
#pragma once

#include "kox/core/cxx20.h"

#include <array>
#include <string_view>

#include "kox/reflection/generic_value.h"
#include "zorva/model/attributes.h"
#include "zorva/model/enumerations.h"
#include "zorva/model/walks.h"

template <>
inline Kox::KoxType* Kox::Builtin<Zorva::Test::Run::Result>::_fwkType() {
  return Zorva::Test::Run::_fwkType_Result();
}
template <>
inline constexpr bool Kox::isBuiltin<Zorva::Test::Run::Result> = true;
template <>
inline Kox::KoxType* Kox::Builtin<Zorva::Suite::ExecutionType>::_fwkType() {
  return Zorva::Suite::_fwkType_ExecutionType();
}
template <>
inline constexpr bool Kox::isBuiltin<Zorva::Suite::ExecutionType> = true;

namespace Zorva {

template <>
struct TypeInfo<ArgIndex> {
  static constexpr char const* name = "Zorva::ArgIndex";
};
template <>
struct TypeInfo<Test::Run::Result> {
  static constexpr char const* name = "Zorva::Test::Run::Result";
};
template <>
struct TypeInfo<Suite::ExecutionType> {
  static constexpr char const* name = "Zorva::Suite::ExecutionType";
};
template <>
struct TypeInfo<TestWalk> {
  using Base = Kox::EntityWalk;
  static constexpr char const* name = "Zorva::TestWalk";
};
template <>
struct TypeInfo<RunWalk> {
  using Base = Kox::EntityWalk;
  static constexpr char const* name = "Zorva::RunWalk";
};

// The last word of the qualified name.
template <class T>
inline constexpr char const* shortNameOf = TypeInfo<T>::name +
                                           std::string_view(TypeInfo<T>::name).rfind(':') + 1;

template <class T>
inline constexpr bool isEntity = std::is_base_of_v<Kox::Entity, T>;

// Whether other types of the model derive from T. Its setters are virtual.
template <class T>
inline constexpr bool isExtended = std::is_same_v<T, Test> || std::is_same_v<T, Test::Run>;

// Whether some owned collection has members of just this type, which then has a `fwkKey`.
template <class T>
inline constexpr bool isMember = !isExtended<T> && !std::is_same_v<T, Config>;

// What a collection's key is called.
template <class Row>
inline constexpr char const* keyNameOf = Row::kind == Kind::entries ? "kox_index"
                                         : std::is_same_v<typename Row::Key, Kox::Name> ? "name"
                                                                                        : "id";

// Calls `visit(name, std::type_identity<Value>())` for each of the constructor arguments of entity
// type T, in order: the `Argument` rows of its table or its base's, or else the name.
template <class T, class Visit>
constexpr void forEachConstructorArgument(Visit&& visit) {
  if constexpr (isDerived<T>) {
    forEachConstructorArgument<typename TypeInfo<T>::Base>(visit);
  } else if constexpr (isNamed<T>) {
    visit("name", std::type_identity<Kox::Name>());
  } else {
    forEachAttribute<T>([&]<class Row>(Row row) {
      if constexpr (Row::kind == Kind::argument) {
        visit(row.name, std::type_identity<typename Row::Value>());
      }
    });
  }
}

// The names of the arguments that make a member of an owned collection. They are the first of the
// member's constructor arguments; the owner supplies any others.
template <class Row>
inline constexpr auto memberArgumentNames = [] {
  std::array<char const*, std::tuple_size_v<typename Row::Arguments>> names{};
  std::size_t next = 0;
  forEachConstructorArgument<typename Row::Member>([&](char const* name, auto) {
    if (next < names.size()) names[next++] = name;
  });
  return names;
}();

}  // namespace Zorva
