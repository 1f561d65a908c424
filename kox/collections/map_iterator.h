#pragma once

#include "kox/core/cxx20.h"

#include <cstdint>
#include <type_traits>

#include "kox/core/ptr.h"

namespace Kox {

// Walks a HashMap or an RbTreeMap in its order. It holds the member it stands on and survives any
// insertion or removal, of that member too: it then goes on after the member's key. It does not
// hold the map, which must outlive every call of `advance`.
template <class Map>
class MapIteratorConst {
 public:
  using Member = typename Map::Member;
  using Key = typename Map::Key;

  // At the end.
  MapIteratorConst() = default;
  // On the first member; at the end for an empty or null map.
  explicit MapIteratorConst(Map const* map) : map_(map) {
    if (map_) standOn(map_->first());
  }
  // On the member with that key, or else on the next one in order.
  MapIteratorConst(Map const* map, Key const& key) : map_(map) {
    Member* const found = (*map_)[key];
    standOn(found ? found : map_->findNextG(key));
  }

  explicit operator bool() const { return static_cast<bool>(current_); }
  bool hasBookmark() const { return current_ && key() != Key(); }
  Map const* map() const { return map_; }

  // The entity or record that the map links; null at the end.
  Member* member() const { return current_.ptr(); }
  // Not at the end.
  Key key() const { return current_->fwkKey(); }
  // The value: the member itself, or what its record holds. Null at the end.
  auto* ptr() const {
    if constexpr (std::is_same_v<Member, typename Map::Value>) {
      return current_.ptr();
    } else {
      return current_ ? current_->valuePtr() : nullptr;
    }
  }

  // Does nothing at the end.
  void advance() {
    if (!current_) return;
    standOn(version_ == map_->version() ? map_->successor(*current_)
                                        : map_->findNextG(current_->fwkKey()));
  }

 private:
  void standOn(Member* member) {
    version_ = map_->version();  // First, because releasing the old member may change the map.
    current_ = member;
  }

  std::uint32_t version_ = 0;
  Map const* map_ = nullptr;
  Ptr<Member> current_;
};

// The iterator that a collection's removal takes.
template <class Map>
class MapIterator : public MapIteratorConst<Map> {
 public:
  using MapIteratorConst<Map>::MapIteratorConst;

  // The member it stands on, provided that it walks `map` and the member is still there.
  typename Map::Member* memberIn(Map const& map) const {
    auto* const member = this->member();
    return member && this->map() == &map && map[member->fwkKey()] == member ? member : nullptr;
  }
};

}  // namespace Kox
