#pragma once

#include "kox/core/cxx20.h"

#include <array>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace Kox {

// Walks a counted copy of a list, so the list may change and its members may be released meanwhile.
// Each member is released right after its turn; one that only the snapshot still holds when its
// turn comes is passed over. Up to `inlineCapacity` members cost no allocation, more cost one.
template <class List>
class SnapshotIterator {
 public:
  using Member = std::remove_pointer_t<decltype(std::declval<List>().head())>;

  static constexpr std::size_t inlineCapacity = 8;

  explicit SnapshotIterator(List const& list) {
    if (list.count() > inlineCapacity) [[unlikely]] {
      heap_ = std::make_unique<Member*[]>(list.count());
    }
    position_ = end_ = heap_ ? heap_.get() : inline_.data();
    for (Member* member = list.head(); member; member = List::next(*member)) {
      if (member->isDying()) continue;  // Its destructor has yet to take it off the list.
      member->referencesInc();
      *end_++ = member;
    }
  }
  SnapshotIterator(SnapshotIterator const&) = delete;
  SnapshotIterator& operator=(SnapshotIterator const&) = delete;
  ~SnapshotIterator() {
    while (*this) release();
  }

  explicit operator bool() const { return position_ != end_; }
  Member* ptr() const { return *this ? *position_ : nullptr; }

  void advance() {
    do {
      release();
    } while (*this && (*position_)->references() == 1);
  }

 private:
  void release() { (*position_++)->referencesDec(); }

  Member** position_;
  Member** end_;
  std::unique_ptr<Member*[]> heap_;
  std::array<Member*, inlineCapacity> inline_;
};

}  // namespace Kox
