// The bodies of the entities' setters and collection operations, each written once.
#pragma once

#include <type_traits>
#include <utility>

#include "kox/core/scope_guard.h"
#include "zorva/model/attributes.h"

namespace Zorva {

// Calls the attribute's callback, with the key if it has one, on the entity's reactors.
template <Kox::AttributeId Id, class T, class... Key>
void notify(T const& entity, Key const&... key) {
  using Row = RowOf<T, Id>;
  using Reactor = typename Row::Reactor;
  entity.template koxNotify<Reactor>(Id,
                                     [&](Reactor& reactor) { (reactor.*Row::callback)(key...); });
}

// A setter: compare, store, notify.
template <Kox::AttributeId Id, class T, class Field, class Value, class... Key>
void change(T& entity, Field& field, Value&& value, Key const&... key) {
  if (field == value) return;
  if constexpr (isPtr<Field>) {
    Kox::Ptr<T> const self(&entity);  // The old value may be all that holds the entity.
    field = std::forward<Value>(value);
    notify<Id>(entity, key...);
  } else {
    field = std::forward<Value>(value);
    notify<Id>(entity, key...);
  }
}

template <class T, class Base = typename TypeInfo<T>::Base>
Kox::String8 attributeName(T const& entity, Kox::AttributeId id) {
  char const* name = nullptr;
  withAttribute<T>(id, [&](auto row) {
    if (row.kind != Kind::command) name = row.name;
  });
  return name ? Kox::String8(name) : entity.Base::attributeString(id);
}

template <class T, Kox::AttributeId Id, class Map>
void refuseTakenKey(Map const& map, typename Map::Key const& key) {
  if (map[key]) Kox::throwNameInUseException(Kox::String8("key in use in ") + rowOf<T, Id>.name);
}

// The operations of an owned collection.
template <class T, Kox::AttributeId Id>
struct Members {
  using Map = typename RowOf<T, Id>::Map;
  using Key = typename Map::Key;
  using Member = typename Map::Member;

  template <class... Arguments>
  static Kox::Ptr<Member> findOrCreate(T& owner, Map& map, Key const& key,
                                       Arguments const&... arguments) {
    if (Member* const existing = map[key]) return existing;
    Kox::Ptr<Member> member = link(owner, map, key, arguments...);
    member->isJoiningIs(true);
    Kox::ScopeGuard const joined([joining = member.ptr()] { joining->isJoiningIs(false); });
    notify<Id>(owner, key);
    return member;
  }

  template <class... Arguments>
  static Kox::Ptr<Member> create(T& owner, Map& map, Key const& key,
                                 Arguments const&... arguments) {
    refuseTakenKey<T, Id>(map, key);
    Kox::Ptr<Member> member = link(owner, map, key, arguments...);
    member->entityFlagIs(Kox::Entity::linkedSilently);
    return member;
  }

  static Kox::Ptr<Member> remove(T& owner, Map& map, Key const& key) {
    Kox::Ptr<Member> member = unlink(map, key);
    if (member) notify<Id>(owner, key);
    return member;
  }

  static Kox::Ptr<Member> unlink(Map& map, Key const& key) {
    Kox::Ptr<Member> member = map.deleteMember(key);
    if (member) member->parentIs(nullptr);
    return member;
  }

 private:
  template <class... Arguments>
  static Kox::Ptr<Member> link(T& owner, Map& map, Key const& key, Arguments const&... arguments) {
    Kox::Ptr<Member> member;
    if constexpr (std::is_base_of_v<Test::Run, Member>) {
      // A count on a dying test would outlast the test.
      member = Kox::make<Member>(key, Kox::Ptr<Test>(owner.isDying() ? nullptr : &owner));
    } else {
      member = Kox::make<Member>(key, arguments...);
    }
    member->parentAttrIdIs(Id);
    map.newMember(member);
    member->parentIs(&owner);
    return member;
  }
};

// The operations of a value or reference collection.
template <class T, Kox::AttributeId Id>
struct Entries {
  using Map = typename RowOf<T, Id>::Map;
  using Key = typename Map::Key;
  using Member = typename Map::Member;
  using Value = ValueIn<Map>;

  static Value lookup(Map const& map, Key key) {
    Member const* const record = map[key];
    return record ? record->value() : Value();
  }

  static void set(T& owner, Map& map, Key key, Value const& value) {
    if (isNull(value)) {
      remove(owner, map, key);
    } else if (Kox::Ptr<Member> const record = map[key]) {
      change<Id>(owner, record->value_, value, key);
    } else {
      create(map, key, value);
      notify<Id>(owner, key);
    }
  }

  static Kox::Ptr<Member> create(Map& map, Key key, Value const& value) {
    if (isNull(value)) Kox::throwRangeException("an entry cannot refer to null");
    refuseTakenKey<T, Id>(map, key);
    auto record = Kox::make<Member>(key, value);
    map.newMember(record);
    return record;
  }

  static Value remove(T& owner, Map& map, Key key) {
    Kox::Ptr<Member> const record = map.deleteMember(key);
    if (!record) return {};
    notify<Id>(owner, key);
    return record->value();
  }

 private:
  static bool isNull(Value const& value) { return isPtr<Value> && value == Value(); }
};

template <class Operations, class T, class Map>
ValueIn<Map> removeAt(T& owner, Map& map, typename Map::Iterator const& it) {
  if (!it.memberIn(map)) return {};
  return Operations::remove(owner, map, it.key());
}

template <class Operations, class T, class Map>
void removeAll(T& owner, Map& map) {
  Kox::Ptr<T> const self(&owner);  // A reactor may drop the last other reference.
  for (typename Map::Iterator it(&map); it; it.advance()) removeAt<Operations>(owner, map, it);
}

// Empties one owned collection of a dying owner, announcing each member while there is memory.
template <class Operations, class T, class Map>
void removeAllWhileMemoryLasts(T& owner, Map& map) noexcept {
  try {
    removeAll<Operations>(owner, map);
  } catch (...) {
    // No memory for a snapshot. The rest of this collection leaves unannounced, below; the
    // collections after it are still announced.
  }
}

// Empties the owned collections of a dying owner.
template <class... Operations, class T, class... Maps>
void removeLastMembers(T& owner, Maps&... maps) noexcept {
  (removeAllWhileMemoryLasts<Operations>(owner, maps), ...);
  // Nothing that reactors made meanwhile, member or not, may be left pointing at the owner.
  while (!(maps.empty() && ...) || owner.endWaitingHolder()) {
    ((maps.empty() || Operations::unlink(maps, maps.first()->fwkKey())), ...);
  }
}

}  // namespace Zorva
