#pragma once

#include <sstream>
#include <tuple>
#include <type_traits>

#include "tests/simulation/host.h"
#include "zorva/model/attribute_kinds.h"

namespace Simulation {

// Random arguments for a host's changes. Most come from small sets, so that keys collide and
// values return to what they were.
class Values {
 public:
  explicit Values(Host& host) : host_(host), random_(host.world().random) {}

  template <class Value>
  Value next() {
    if constexpr (Zorva::isPtr<Value>) {
      return reference<std::remove_reference_t<decltype(*Value())>>();
    } else if constexpr (std::is_same_v<Value, Kox::String8>) {
      return text();
    } else if constexpr (std::is_same_v<Value, bool>) {
      return random_.percent(50);
    } else if constexpr (std::is_same_v<Value, double>) {
      return number() / 8.0;
    } else if constexpr (std::is_same_v<Value, Cell::CellId>) {
      return static_cast<std::uint16_t>(number());
    } else {
      return static_cast<Value>(number());
    }
  }

  // A key, and then whatever else a collection's set operation takes.
  template <class Key, class... Others>
  std::tuple<Key, Others...> nextTuple(std::tuple<Key, Others...>*) {
    Key const key = keyNumbered<Key>(random_.below(host_.world().keysPerCollection));
    return {key, next<Others>()...};
  }

  template <class Key>
  Key rareKey() {
    return keyNumbered<Key>(random_.below(Zorva::ArgIndex::max + 1));
  }

  template <class Value>
  std::string describe(Value const& value) const {
    std::ostringstream words;
    if constexpr (Zorva::isPtr<Value>) {
      words << host_.label(value);
    } else if constexpr (std::is_base_of_v<Kox::String8, Value>) {
      words << '"' << value.view().substr(0, 12) << "\"/" << value.size();
    } else if constexpr (std::is_same_v<Value, Cell::CellId>) {
      words << value.value();
    } else {
      words << value;
    }
    return words.str();
  }

 private:
  unsigned number();
  Kox::String8 text();
  static Kox::Name name(unsigned number);
  // An entity of any type, in no tree.
  Ptr<Entity> stranger();

  template <class Key>
  static Key keyNumbered(unsigned number) {
    if constexpr (std::is_same_v<Key, Kox::Name>) {
      return name(number);
    } else {
      return number;
    }
  }

  // To anything: a member of any tree, one that was removed, a stranger, or nothing.
  template <class T>
  Ptr<T> reference() {
    constexpr int attempts = 8;
    if (random_.percent(10)) return nullptr;
    bool const wantsStranger = random_.percent(15);
    for (int attempt = 0; attempt < attempts; ++attempt) {
      if (auto found = Kox::dynamicCast<T>(wantsStranger ? stranger() : host_.anyEntity())) {
        host_.watch(found);
        return found;
      }
    }
    return nullptr;
  }

  Host& host_;
  Random& random_;
};

}  // namespace Simulation
