#pragma once

#include "kox/core/cxx20.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "kox/collections/base_collection.h"
#include "kox/collections/map_iterator.h"
#include "kox/core/ptr.h"

namespace Kox {

// The word with its 32 bits in the opposite order.
unsigned bitReverse(unsigned word);

// The geometry of a hash map, which is the same for every member type.
//
// Members stand in ascending order of (bit-reversed hash, key), and a bucket is one run of that
// order, so growth never reorders a map. A bucket is stored in the slot named by the low bits of
// the plain hash: a lookup reverses nothing, and consecutive ids are neighbours in memory.
class HashMapGeneric : public BaseCollection {
 public:
  std::uint32_t bucketCount() const { return mask_ + 1; }

 protected:
  // Whether bitReverse(a) < bitReverse(b): the lowest bit in which they differ decides.
  static bool hashBefore(std::uint32_t a, std::uint32_t b) {
    std::uint32_t const difference = a ^ b;
    return (difference & -difference & b) != 0;
  }

  // Moves to the slot of the following bucket; false after the last.
  bool nextSlot(std::uint32_t& slot) const {
    std::uint32_t bit = bucketCount() / 2;
    for (; slot & bit; bit /= 2) slot ^= bit;
    slot |= bit;
    return bit != 0;
  }

  std::uint32_t mask_ = 0;
  // No member orders before this hash. It saves a map that is drained from the front from
  // searching the same empty buckets again and again.
  mutable std::uint32_t lowestHash_ = 0;
};

// An intrusive hash map that holds one count on each member.
//
// T has `fwkKey()` and a field `Ptr<T> fwkHmNext_`, and befriends the map. K is a number, which is
// its own hash, or has `hash()`. V is T, or what the record T offers through `valuePtr()`.
// A raw member pointer that the map answers stays valid while that member is in the map; take a
// Ptr to keep it longer.
template <class T, class K, class V>
class HashMap : public HashMapGeneric {
 public:
  using Member = T;
  using Key = K;
  using Value = V;
  using IteratorConst = MapIteratorConst<HashMap>;
  using Iterator = MapIterator<HashMap>;
  using TIterator = Iterator;

  HashMap() : onlyBucket_() {}
  ~HashMap() { emptyAllBucketsG(); }

  // Whether a member under `a` comes before one under `b` in the map's order.
  static bool ordersBefore(K const& a, K const& b) {
    std::uint32_t const hashOfA = hashOf(a), hashOfB = hashOf(b);
    return hashOfA != hashOfB ? hashBefore(hashOfA, hashOfB) : a < b;
  }

  // The member with that key, or null.
  T* operator[](K const& key) const {
    T* member = buckets()[hashOf(key) & mask_].ptr();
    while (member && member->fwkKey() != key) member = member->fwkHmNext_.ptr();
    return member;
  }

  // Links a member whose key is absent. If the map cannot grow, it stays as it was.
  void newMember(Ptr<T> t) {
    assert(!t->fwkHmNext_ && "t->fwkHmNext() == 0");
    maybeGrowG();
    std::uint32_t const hash = hashOf(t->fwkKey());
    Ptr<T>& link = linkAfter(hash, t->fwkKey());
    t->fwkHmNext_ = std::move(link);
    link = std::move(t);
    if (hashBefore(hash, lowestHash_)) lowestHash_ = hash;
    countInsertion();
  }

  // Unlinks the member with that key and hands it over; null when there is none.
  Ptr<T> deleteMember(K const& key) {
    Ptr<T>* link = &buckets()[hashOf(key) & mask_];
    while (*link && (*link)->fwkKey() != key) link = &(*link)->fwkHmNext_;
    if (!*link) return nullptr;

    Ptr<T> member = std::move(*link);
    *link = std::move(member->fwkHmNext_);
    countRemoval();
    if (empty()) freeBuckets();
    return member;
  }

  // Releases the members one at a time; the map is sound whenever one of them is destroyed.
  void emptyAllBucketsG() {
    while (!empty()) deleteMember(first()->fwkKey());
    freeBuckets();
  }

  // These three answer null when there is no such member.
  T* first() const {
    if (empty()) return nullptr;
    std::uint32_t const slot = lowestHash_ & mask_;
    T* const member = buckets()[slot] ? buckets()[slot].ptr() : findNextBucketG(slot);
    lowestHash_ = hashOf(member->fwkKey());
    return member;
  }
  T* successor(T const& member) const {
    if (member.fwkHmNext_) return member.fwkHmNext_.ptr();
    return findNextBucketG(hashOf(member.fwkKey()) & mask_);
  }
  // The first member that orders after `key`.
  T* findNextG(K const& key) const {
    std::uint32_t const hash = hashOf(key);
    Ptr<T> const& link = linkAfter(hash, key);
    return link ? link.ptr() : findNextBucketG(hash & mask_);
  }

 private:
  static constexpr std::uint32_t growthFactor = 4;

  static std::uint32_t hashOf(K const& key) {
    if constexpr (std::is_integral_v<K>) {
      return static_cast<std::uint32_t>(key);
    } else {
      return key.hash();
    }
  }

  // The link in the key's bucket that leads to the first member ordering after the key.
  Ptr<T>& linkAfter(std::uint32_t hash, K const& key) const {
    Ptr<T>* link = &buckets()[hash & mask_];
    for (; *link; link = &(*link)->fwkHmNext_) {
      std::uint32_t const other = hashOf((*link)->fwkKey());
      if (hash == other ? key < (*link)->fwkKey() : hashBefore(hash, other)) break;
    }
    return *link;
  }

  T* findNextBucketG(std::uint32_t slot) const {
    while (nextSlot(slot)) {
      if (buckets()[slot]) return buckets()[slot].ptr();
    }
    return nullptr;
  }

  void maybeGrowG() {
    if (count_ <= bucketCount()) return;
    std::uint32_t const grownMask = bucketCount() * growthFactor - 1;
    auto* const grown = new Ptr<T>[grownMask + 1];
    // A chain is in order, so it falls into whole runs that each become one new bucket.
    for (std::uint32_t slot = 0; slot <= mask_; ++slot) {
      Ptr<T>* link = &buckets()[slot];
      for (Ptr<T> const* bucket = nullptr; *link; link = &(*link)->fwkHmNext_) {
        Ptr<T>* const home = &grown[hashOf((*link)->fwkKey()) & grownMask];
        if (home == bucket) continue;
        *home = std::move(*link);
        bucket = link = home;
      }
    }
    freeBuckets();
    buckets_ = grown;
    mask_ = grownMask;
  }

  // Every bucket is empty, so there is nothing for a destructor to release.
  void freeBuckets() {
    if (mask_ == 0) return;
    delete[] buckets_;
    std::construct_at(&onlyBucket_);
    mask_ = 0;
  }

  Ptr<T>* buckets() const { return mask_ == 0 ? &onlyBucket_ : buckets_; }

  // Most maps stay tiny, and so allocate nothing.
  union {
    mutable Ptr<T> onlyBucket_;
    Ptr<T>* buckets_;
  };
};

}  // namespace Kox
