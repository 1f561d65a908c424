/*
 * Lists the keys that an entity's collections hold, by finding its type at run time and then
 * walking the attribute rows of that type and its bases. Each key notes its holder or its text, so
 * that comparing two listings shows replacements too.
 */
#include "tests/simulation/keys.h"

#include <string>
#include <type_traits>
#include <utility>

#include "zorva/model/attributes.h"

namespace Simulation {
namespace {

using namespace Zorva;

template <class Member>
Key keyHeldBy(Member const& member, Kox::AttributeId collection, char const* name,
              Kox::String8 key) {
  if constexpr (!requires { member.valuePtr(); }) {
    // The member itself is the holder. The oracle casts this address back to an Entity, so it must
    // be the Entity's own.
    return {collection, std::move(key), name, &member};
  } else if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member.value())>,
                                      Kox::String8>) {
    // With no holder, isHeldAlike can tell a replaced entry by its text alone.
    return {collection, std::move(key), name, nullptr, member.value()};
  } else {
    return {collection, std::move(key), name, member.valuePtr()};
  }
}

template <class T>
void addKeys(T const& entity, Keys& keys) {
  if constexpr (isDerived<T>) addKeys<typename TypeInfo<T>::Base>(entity, keys);
  forEachAttribute<T>([&]<class Row>(Row row) {
    if constexpr (Row::isCollection) {
      for (typename Row::Map::IteratorConst it(&(entity.*Row::map)()); it; it.advance()) {
        keys.insert(keyHeldBy(*it.member(), row.id, row.name, textOf(it.key())));
      }
    }
  });
}

// Lists the keys of the entity as the first of the types that it is of.
template <class T, class... Others>
void addKeysAmong(Kox::Entity const& entity, Keys& keys) {
  if (auto const* typed = dynamic_cast<T const*>(&entity)) return addKeys(*typed, keys);
  if constexpr (sizeof...(Others) > 0) addKeysAmong<Others...>(entity, keys);
}

}  // namespace

Kox::String8 textOf(Kox::Name const& key) { return key; }
Kox::String8 textOf(unsigned key) { return std::to_string(key); }
Kox::String8 textOf(ArgIndex key) { return std::to_string(key.value()); }

Keys keysOf(Kox::Entity const& entity) {
  Keys keys;
  // The first match ends the search, so a type has to precede any listed type that it derives
  // from.
  addKeysAmong<Dir, Script, Suite, Script::Run, Suite::Run, Suite::Node, Test, Test::Run, Config>(
      entity, keys);
  return keys;
}

}  // namespace Simulation
