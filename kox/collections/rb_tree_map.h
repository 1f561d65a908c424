#pragma once

#include "kox/core/cxx20.h"

#include <array>
#include <utility>

#include "kox/collections/base_collection.h"
#include "kox/collections/map_iterator.h"
#include "kox/core/ptr.h"

namespace Kox {

// The links of a member of an RbTreeMap. Only the map writes them.
class RbTreeNode {
 public:
  RbTreeNode const* treeParent() const { return parent_; }
  RbTreeNode const* treeLeft() const { return child_[left]; }
  RbTreeNode const* treeRight() const { return child_[right]; }
  bool treeIsRed() const { return red_; }

 private:
  friend class RbTreeMapGeneric;
  template <class, class, class>
  friend class RbTreeMap;

  static constexpr bool left = false;
  static constexpr bool right = true;

  RbTreeNode* parent_ = nullptr;
  std::array<RbTreeNode*, 2> child_{};
  bool red_ = false;
};

// Linking, unlinking and balancing a red-black tree, which need no keys.
class RbTreeMapGeneric : public BaseCollection {
 public:
  RbTreeNode const* root() const { return root_; }

 protected:
  // Hangs `node` on an empty side of `parent`, or makes it the root when `parent` is null.
  void memberNewChild(RbTreeNode* parent, RbTreeNode& node, bool side);
  void memberReplace(RbTreeNode& old, RbTreeNode& node);
  void _memberDelG(RbTreeNode& node);

  static RbTreeNode* leftmost(RbTreeNode* node);
  static RbTreeNode* next(RbTreeNode const& node);

  RbTreeNode* root_ = nullptr;

 private:
  static bool isRed(RbTreeNode const* node) { return node && node->red_; }
  static bool sideOf(RbTreeNode const& node) {
    return node.parent_->child_[RbTreeNode::right] == &node;
  }
  static void hang(RbTreeNode& parent, bool side, RbTreeNode* child);

  void transplant(RbTreeNode const& old, RbTreeNode* node);
  void takePlaceOf(RbTreeNode& old, RbTreeNode& node);
  void rotate(RbTreeNode& node, bool down);
  void splice(RbTreeNode& node);
  void restoreBlackHeight(RbTreeNode* node);
};

// An intrusive map in ascending key order that holds one count on each member.
// T derives from RbTreeNode and has `fwkKey()`. V is as for HashMap, and so is the life of a raw
// member pointer that the map answers.
template <class T, class K, class V>
class RbTreeMap : public RbTreeMapGeneric {
 public:
  using Member = T;
  using Key = K;
  using Value = V;
  using IteratorConst = MapIteratorConst<RbTreeMap>;
  using IteratorConstBase = IteratorConst;
  using Iterator = MapIterator<RbTreeMap>;

  RbTreeMap() = default;
  ~RbTreeMap() {
    while (!empty()) deleteMember(first()->fwkKey());
  }

  // Whether a member under `a` comes before one under `b` in the map's order.
  static bool ordersBefore(K const& a, K const& b) { return a < b; }

  // The member with that key, or null.
  T* operator[](K const& key) const {
    T* at = typed(root_);
    while (at && at->fwkKey() != key) at = typed(at->child_[at->fwkKey() < key]);
    return at;
  }

  // Links a member. One that has the same key leaves the map.
  void newMember(Ptr<T> member) {
    K const key = member->fwkKey();
    T* parent = nullptr;
    for (T* at = typed(root_); at; at = typed(at->child_[at->fwkKey() < key])) {
      if (at->fwkKey() == key) {
        memberReplace(*at, *member.release());
        at->referencesDec();
        return;
      }
      parent = at;
    }
    memberNewChild(parent, *member.release(), parent && parent->fwkKey() < key);
  }

  // Unlinks the member with that key and hands it over; null when there is none.
  Ptr<T> deleteMember(K const& key) {
    T* const member = (*this)[key];
    if (member) _memberDelG(*member);
    return Ptr<T>::adopt(member);
  }

  // These three answer null when there is no such member.
  T* first() const { return typed(leftmost(root_)); }
  T* successor(T const& member) const { return typed(next(member)); }
  // The member with the smallest key above `key`.
  T* findNextG(K const& key) const {
    T* above = nullptr;
    for (T* at = typed(root_); at;) {
      bool const isAbove = key < at->fwkKey();
      if (isAbove) above = at;
      at = typed(at->child_[!isAbove]);
    }
    return above;
  }

 private:
  static T* typed(RbTreeNode* node) { return static_cast<T*>(node); }
};

}  // namespace Kox
