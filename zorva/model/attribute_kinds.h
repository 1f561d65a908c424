// The kinds of row in an attribute table, and the ways to read a table.
#pragma once

#include "kox/core/cxx20.h"

#include <cstdint>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

#include "kox/entity/entity.h"

namespace Zorva {

enum class Kind {
  plain,      // A number, flag or enumeration with a setter.
  text,       // A text with a setter; it travels in chunks.
  reference,  // A counted reference to an entity, with a setter.
  constant,   // Can only be read, and has no storage.
  argument,   // Given to the constructor, and only read afterwards.
  command,    // Can only be set, and has no storage.
  owned,      // A collection of member entities.
  entries,    // A collection of texts, or of references to entities.
};

template <class T>
inline constexpr bool isPtr = false;
template <class T>
inline constexpr bool isPtr<Kox::Ptr<T>> = true;

// Takes a pointer to a member function apart.
template <class Pointer>
struct Signature;
template <class C, class R, class... A>
struct Signature<R (C::*)(A...)> {
  using Class = C;
  using Result = R;
  using Arguments = std::tuple<std::remove_cvref_t<A>...>;
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...)> {};

// What every row has. Only the name is a value; the rest is in the row's type.
template <Kind K, Kox::AttributeId Id>
struct Attribute {
  static constexpr Kind kind = K;
  static constexpr Kox::AttributeId id = Id;
  static constexpr bool isSettable = K == Kind::plain || K == Kind::text || K == Kind::reference;
  static constexpr bool isCollection = K == Kind::owned || K == Kind::entries;
  // Whether it can change, and so has a callback and travels on an attribute log.
  static constexpr bool changes = isSettable || isCollection;

  constexpr explicit Attribute(char const* text) : name(text) {}

  char const* name;
};

template <Kind K, Kox::AttributeId Id, auto Get>
struct Readable : Attribute<K, Id> {
  using Attribute<K, Id>::Attribute;
  using Value = typename Signature<decltype(Get)>::Result;
  static constexpr auto get = Get;
};

template <Kind K, Kox::AttributeId Id, auto Get, auto Set, auto Callback>
struct Settable : Readable<K, Id, Get> {
  using Readable<K, Id, Get>::Readable;
  using Reactor = typename Signature<decltype(Callback)>::Class;
  static constexpr auto set = Set;
  static constexpr auto callback = Callback;
};

template <Kox::AttributeId Id, auto Get, auto Set, auto Callback>
using Plain = Settable<Kind::plain, Id, Get, Set, Callback>;
template <Kox::AttributeId Id, auto Get, auto Set, auto Callback>
using Text = Settable<Kind::text, Id, Get, Set, Callback>;
template <Kox::AttributeId Id, auto Get, auto Set, auto Callback>
using Reference = Settable<Kind::reference, Id, Get, Set, Callback>;
template <Kox::AttributeId Id, auto Get>
using Constant = Readable<Kind::constant, Id, Get>;
template <Kox::AttributeId Id, auto Get>
using Argument = Readable<Kind::argument, Id, Get>;

template <Kox::AttributeId Id, auto Set>
struct Command : Attribute<Kind::command, Id> {
  using Attribute<Kind::command, Id>::Attribute;
  using Value = std::tuple_element_t<0, typename Signature<decltype(Set)>::Arguments>;
  static constexpr auto set = Set;
};

// What a collection's lookup and removal answer: a text, or a reference to an entity.
template <class Map>
using ValueIn = std::conditional_t<std::is_same_v<typename Map::Value, Kox::String8>, Kox::String8,
                                   Kox::Ptr<typename Map::Value>>;

// `Del` and `Callback` are typed so that they pick the keyed one of their overloads.
template <Kind K, class T, class M, Kox::AttributeId Id, M const& (T::*GetMap)() const, auto Get,
          auto Set, ValueIn<M> (T::*Del)(typename M::Key),
          void (T::NotifieeConst::*Callback)(typename M::Key), auto LastKey, auto PendingCount>
struct Collection : Attribute<K, Id> {
  using Attribute<K, Id>::Attribute;
  using Map = M;
  using Key = typename M::Key;
  using Member = typename M::Member;  // The entity or the record that the map links.
  using Value = ValueIn<M>;
  using Reactor = typename T::NotifieeConst;
  // What `set` takes: the key, and then a new member's other arguments or an entry's value.
  using Arguments = typename Signature<decltype(Set)>::Arguments;

  static constexpr auto map = GetMap;
  static constexpr auto get = Get;
  static constexpr auto set = Set;
  static constexpr auto del = Del;
  static constexpr auto callback = Callback;
  static constexpr auto lastKey = LastKey;
  static constexpr auto pendingCount = PendingCount;
};

// An entity type's base and name.
template <class T>
struct TypeInfo;

// Whether T derives from another type of the model, and not straight from Kox::Entity.
template <class T>
inline constexpr bool isDerived = !std::is_same_v<typename TypeInfo<T>::Base, Kox::Entity>;

// Attribute numbers. Kox's own, such as isNondestructing (6), are below 258 (0x102). A type that
// derives straight from Kox::Entity numbers its own attributes from 258 in declaration order, and a
// type derived from a model type from 386 (0x182). Each range ends where the next one begins.
inline constexpr Kox::AttributeId firstOwnAttr = 0x102;
inline constexpr Kox::AttributeId firstDerivedAttr = 0x182;
inline constexpr Kox::AttributeId attrRangeSize = firstDerivedAttr - firstOwnAttr;

// Whether a number is one that Kox gives every entity.
constexpr bool isFrameworkAttr(Kox::AttributeId id) {
  using Kox::FrameworkAttr;
  return id == FrameworkAttr::fwkKey || id == FrameworkAttr::name ||
         id == FrameworkAttr::zeroReferences || id == FrameworkAttr::isNondestructing ||
         id == FrameworkAttr::koxHasAttrLogInterface;
}

// The attributes that T adds to its base, in ascending number: Kox's rows first, then T's own.
template <class T>
inline constexpr auto attributesOf = nullptr;

// Whether `holds(row)` is true of every row in T's table, asked in table order.
template <class T, class Holds>
constexpr bool everyRow(Holds&& holds) {
  return std::apply([&](auto... rows) { return (holds(rows) && ...); }, attributesOf<T>);
}

template <class T>
constexpr bool rowsAscend() {
  return everyRow<T>([previous = std::numeric_limits<std::int64_t>::min()](auto row) mutable {
    return std::exchange(previous, row.id) < row.id;
  });
}

template <class T>
constexpr bool onlyKoxNumbersBelowOwn() {
  return everyRow<T>([](auto row) {
    return row.id >= firstOwnAttr || (!isDerived<T> && isFrameworkAttr(row.id));
  });
}

template <class T>
constexpr bool ownNumbersInRange() {
  Kox::AttributeId const first = isDerived<T> ? firstDerivedAttr : firstOwnAttr;
  return everyRow<T>([first](auto row) {
    return row.id < firstOwnAttr || (first <= row.id && row.id < first + attrRangeSize);
  });
}

// T's table, as its readers reach it. The first reader of a type's table checks it, once, and a
// broken rule stops the build with its message.
template <class T>
constexpr auto const& tableOf() {
  static_assert(rowsAscend<T>(),
                "attribute rows must stand in strictly ascending number, so no two share one");
  static_assert(onlyKoxNumbersBelowOwn<T>(),
                "an attribute number below 258 must be Kox's own, in a type derived straight from "
                "Kox::Entity");
  static_assert(ownNumbersInRange<T>(),
                "an own attribute number must lie in its type's range: from 258, or from 386 for a "
                "type derived from a model type, and below the next range");
  return attributesOf<T>;
}

// Calls `visit(row)` for each of T's own rows.
template <class T, class Visit>
constexpr void forEachAttribute(Visit&& visit) {
  std::apply([&](auto... rows) { (visit(rows), ...); }, tableOf<T>());
}

// Calls `visit(row)` for each of T's own rows until it answers true. Answers whether it did.
template <class T, class Visit>
constexpr bool anyAttribute(Visit&& visit) {
  return std::apply([&](auto... rows) { return (visit(rows) || ...); }, tableOf<T>());
}

// Calls `visit(row)` for T's own row with that number. Answers whether there is one.
template <class T, class Visit>
constexpr bool withAttribute(Kox::AttributeId id, Visit&& visit) {
  return anyAttribute<T>([&](auto row) { return row.id == id && (visit(row), true); });
}

template <class T>
constexpr std::size_t positionOf(Kox::AttributeId id) {
  std::size_t position = 0;
  forEachAttribute<T>([&](auto row) { position += row.id < id ? 1 : 0; });
  return position;
}

// The place of T's row with that number among the rows that can change, or for a number past the
// last row the count of those rows. A dirty bit, a cached descriptor and a resume step go by it.
template <class T>
constexpr std::size_t changingPositionOf(Kox::AttributeId id) {
  std::size_t position = 0;
  forEachAttribute<T>([&](auto row) { position += row.changes && row.id < id ? 1 : 0; });
  return position;
}
template <class T>
inline constexpr std::size_t changingCount =
    changingPositionOf<T>(std::numeric_limits<Kox::AttributeId>::max());

// Whether a T is built from a name. The others are built from an id and a test.
template <class T>
inline constexpr bool isNamed = std::is_constructible_v<T, Kox::Name>;

// Where T's row with that number stands. A number without a row stops the build here, rather than
// finding a neighbouring row or failing inside <tuple>.
template <class T, Kox::AttributeId Id>
constexpr std::size_t rowPosition() {
  constexpr bool hasRow = anyAttribute<T>([](auto row) { return row.id == Id; });
  static_assert(hasRow, "the type's attribute table has no row with this number");
  return hasRow ? positionOf<T>(Id) : 0;  // 0 leaves the message above as the only error.
}

// T's own row with that number, and its type.
template <class T, Kox::AttributeId Id>
inline constexpr auto rowOf = std::get<rowPosition<T, Id>()>(tableOf<T>());
template <class T, Kox::AttributeId Id>
using RowOf = std::remove_const_t<decltype(rowOf<T, Id>)>;

}  // namespace Zorva
