#pragma once

#include <type_traits>
#include <utility>

#include "kox/collections/hash_map.h"
#include "kox/collections/rb_tree_map.h"
#include "kox/core/ptr_interface.h"

namespace Kox::NboAttrLog {

// The keys that a flow still owes, each with a flag. They are visited in the order of a HashMap, or
// in ascending order.
template <class Key, bool ascending = false>
class KeySet {
  struct NoTreeLinks {};

 public:
  class Record : public PtrInterface,
                 public std::conditional_t<ascending, RbTreeNode, NoTreeLinks> {
   public:
    Record(Key key, bool flag) : key_(std::move(key)), flag_(flag) {}

    Key const& fwkKey() const { return key_; }
    bool const* valuePtr() const { return &flag_; }

   private:
    friend KeySet;
    friend HashMap<Record, Key, bool>;

    Key const key_;
    bool flag_;
    Ptr<Record> fwkHmNext_;
  };
  using Map =
      std::conditional_t<ascending, RbTreeMap<Record, Key, bool>, HashMap<Record, Key, bool>>;
  using Iterator = MapIterator<Map>;

  Map const& map() const { return map_; }
  Iterator iterator() { return Iterator(&map_); }
  bool empty() const { return map_.empty(); }
  bool has(Key const& key) const { return map_[key] != nullptr; }

  // Does not look for the key. A hash set then has it twice; an ascending one drops the older.
  Ptr<Record> newKey(Key const& key, bool flag) {
    auto record = make<Record>(key, flag);
    map_.newMember(record);
    return record;
  }

  void keyIs(Key const& key, bool flag) {
    if (Record* const record = map_[key]) {
      record->flag_ = flag;
    } else {
      newKey(key, flag);
    }
  }

  // Both answer the key's flag, or false when there was nothing to remove.
  bool keyDel(Key const& key) {
    Ptr<Record> const record = map_.deleteMember(key);
    return record && record->flag_;
  }
  bool keyDel(Iterator const& it) { return it.memberIn(map_) && keyDel(it.key()); }

 private:
  Map map_;
};

}  // namespace Kox::NboAttrLog
