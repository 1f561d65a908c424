// The generic operations on one row of an attribute table.
#pragma once

#include <tuple>
#include <utility>

#include "kox/reflection/argument_list.h"
#include "kox/reflection/attribute_request.h"
#include "zorva/introspection/type_info.h"

namespace Zorva {

template <class Row, class T>
Kox::Ptr<Kox::GenericIf> scalarOp(Row row, T& entity, Kox::AttributeRequest const& request) {
  using Value = typename Row::Value;
  if constexpr (Row::isSettable) {
    return request.readWrite(
        row.name, [&] { return (entity.*Row::get)(); },
        [&](Value value) { (entity.*Row::set)(std::move(value)); });
  } else if constexpr (Row::kind == Kind::command) {
    return request.writeOnly<Value>(row.name,
                                    [&](Value const& value) { (entity.*Row::set)(value); });
  } else {
    return request.readOnly(row.name, (entity.*Row::get)());
  }
}

template <class Row, class T, std::size_t... position>
Kox::Ptr<Kox::GenericIf> findOrCreateMember(Row row, T& entity,
                                            Kox::AttributeRequest const& request,
                                            std::index_sequence<position...>) {
  using Arguments = typename Row::Arguments;
  request.checkNoIndex(row.name);
  Kox::ArgumentReader reader(request.value(), {request.op(), row.name, row.name});
  Arguments const arguments{reader.next<std::tuple_element_t<position, Arguments>>(
      memberArgumentNames<Row>[position])...};
  reader.finish(row.name);
  return request.answer((entity.*Row::set)(std::get<position>(arguments)...));
}

template <class Row, class T>
void setEntry(Row row, T& entity, Kox::AttributeRequest const& request) {
  auto key = request.take<typename Row::Key>(request.index(), row.name, keyNameOf<Row>);
  auto const value = request.take<typename Row::Value>(request.value(), row.name, row.name);
  if constexpr (std::is_same_v<typename Row::Key, ArgIndex>) {
    key = ArgIndex(key.value());  // An interface made from raw bytes may hold any number.
  }
  (entity.*Row::set)(key, value);
}

template <class Row, class T>
Kox::Ptr<Kox::GenericIf> collectionOp(Row row, T& entity, Kox::AttributeRequest const& request) {
  using Op = Kox::GenericIf::AttributeOp;
  using Key = typename Row::Key;
  Kox::Ptr<T> const held(&entity);  // A reactor may drop the interface, and the entity with it.
  if (request.op() == Op::opDel) {
    return request.answer(
        (entity.*Row::del)(request.take<Key>(request.index(), row.name, keyNameOf<Row>)));
  }
  if (request.op() != Op::opSet) {
    auto const& map = (entity.*Row::map)();
    return request.readCollection<Key>(
        row.name, keyNameOf<Row>, Kox::AttributeRequest::changingCollection, map,
        [&](Key const& key) { return map[key] != nullptr; },
        [&](Key const& key) { return (entity.*Row::get)(key); });
  }
  if constexpr (Row::kind == Kind::owned) {
    return findOrCreateMember(row, entity, request,
                              std::make_index_sequence<memberArgumentNames<Row>.size()>());
  } else {
    setEntry(row, entity, request);
    return nullptr;
  }
}

// On the first member, or on the one with `*key`. Unlike a typed iterator, it never starts on a
// member with another key.
template <class Row, class T>
std::unique_ptr<Kox::GenericIf::Cursor> cursorIn(T const& entity,
                                                 Kox::Ptr<Kox::GenericIf const> const* key) {
  using Iterator = typename Row::Map::IteratorConst;
  auto const& map = (entity.*Row::map)();
  if (!key) return Kox::cursorOver(entity, Iterator(&map));
  auto const wanted = Kox::valueOf<typename Row::Key>(key->ptr(), keyNameOf<Row>);
  return Kox::cursorOver(entity, map[wanted] ? Iterator(&map, wanted) : Iterator());
}

}  // namespace Zorva
