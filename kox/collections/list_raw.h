#pragma once

#include "kox/core/cxx20.h"

#include <utility>

#include "kox/collections/base_collection.h"
#include "kox/core/ptr.h"

namespace Kox {

// An intrusive list that holds no counts: a member must leave it before it is destroyed.
// T has a field `T* lrNext_` and befriends the list.
template <class T>
class ListRaw : public BaseCollection {
 public:
  // Walks the live list and holds the member it stands on.
  class LrIterator {
   public:
    explicit LrIterator(ListRaw const* list) : current_(list->head_) {}

    explicit operator bool() const { return static_cast<bool>(current_); }
    T* ptr() const { return current_.ptr(); }
    void advance() { current_ = next(*current_); }

   private:
    Ptr<T> current_;
  };

  ListRaw() = default;
  ~ListRaw() { deleteAll(); }

  T* head() const { return head_; }
  T* tail() const { return tail_; }
  static T* next(T const& member) { return member.lrNext_; }

  void pushFront(T& member) {
    member.lrNext_ = std::exchange(head_, &member);
    if (!tail_) tail_ = &member;
    countInsertion();
  }

  void pushBack(T& member) {
    member.lrNext_ = nullptr;
    (tail_ ? tail_->lrNext_ : head_) = &member;
    tail_ = &member;
    countInsertion();
  }

  // Does nothing when `member` is not in the list. Its own link stays, so that an iterator
  // standing on it can go on.
  void remove(T const& member) {
    T* previous = nullptr;
    for (T* at = head_; at; previous = std::exchange(at, at->lrNext_)) {
      if (at != &member) continue;
      (previous ? previous->lrNext_ : head_) = at->lrNext_;
      if (tail_ == at) tail_ = previous;
      countRemoval();
      return;
    }
  }

  // Empties the list without telling its members.
  void deleteAll() {
    while (head_) head_ = std::exchange(head_->lrNext_, nullptr);
    tail_ = nullptr;
    count_ = 0;
    ++version_;
  }

 private:
  T* head_ = nullptr;
  T* tail_ = nullptr;
};

}  // namespace Kox
