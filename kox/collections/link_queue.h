#pragma once

#include "kox/core/cxx20.h"

#include <cstdint>

#include "kox/collections/linked_queue.h"

namespace Kox {

// A queue whose members have keys. They count up from 0, wrap around, and are not reused.
template <class T>
class LinkQueue : private LinkedQueue<T> {
  using Base = LinkedQueue<T>;

 public:
  using Node = typename Base::Node;
  using Key = std::uint32_t;

  // Holds the member it stands on, and goes on after its key when it has left the queue. The queue
  // must outlive every call of `advance`.
  class IteratorConst {
   public:
    // At the end.
    IteratorConst() = default;
    // On the first member; at the end for an empty or null queue.
    explicit IteratorConst(LinkQueue const* queue) : queue_(queue) {
      if (queue_) standOnHead();
    }

    explicit operator bool() const { return static_cast<bool>(current_); }
    bool hasBookmark() const { return current_ && key_ != 0; }
    // These two are not for an iterator at the end.
    Key key() const { return key_; }
    T* ptr() const { return current_->value.ptr(); }

    // Does nothing at the end.
    void advance() {
      if (!current_) return;
      if (!queue_->hasKey(key_)) return standOnHead();
      ++key_;
      current_ = current_->next;
    }

   private:
    void standOnHead() {
      key_ = queue_->firstKey();
      current_ = queue_->head();
    }

    LinkQueue const* queue_ = nullptr;
    Ptr<Node> current_;
    Key key_ = 0;
  };

  using Base::count;
  using Base::deleteAll;
  using Base::deq;
  using Base::empty;
  using Base::head;
  using Base::version;

  Key firstKey() const { return nextKey_ - count(); }
  bool hasKey(Key key) const { return key - firstKey() < count(); }

  // On the member with that key, or at the end. It walks the queue.
  IteratorConst find(Key key) const {
    IteratorConst it(hasKey(key) ? this : nullptr);
    while (it && it.key() != key) it.advance();
    return it;
  }

  void enq(Ptr<T> value) {
    Base::enq(std::move(value));
    ++nextKey_;
  }

 private:
  Key nextKey_ = 0;
};

}  // namespace Kox
