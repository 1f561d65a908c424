#pragma once

#include "kox/core/cxx20.h"

#include <cstdint>
#include <utility>

#include "kox/collections/base_collection.h"
#include "kox/core/ptr.h"
#include "kox/core/ptr_interface.h"

namespace Kox {

// A queue of counted references, any of which may be null. Releasing it never recurses.
template <class T>
class LinkedQueue : public BaseCollection {
 public:
  struct Node : PtrInterface {
    explicit Node(Ptr<T> held) : value(std::move(held)) {}

    Ptr<T> value;
    Ptr<Node> next;  // Null at the tail, and once the node has left the queue.
  };

  // Holds the node it stands on. It ends early when that node leaves the queue.
  class Iterator {
   public:
    explicit Iterator(LinkedQueue const* queue) : current_(queue->head()) {}

    explicit operator bool() const { return static_cast<bool>(current_); }
    // These two are not for an iterator at the end.
    T* ptr() const { return current_->value.ptr(); }
    void operator++() { current_ = current_->next; }

   private:
    Ptr<Node> current_;
  };

  LinkedQueue() = default;
  // A copy has nodes of its own and shares the values.
  LinkedQueue(LinkedQueue const& other) : LinkedQueue() {
    for (Iterator it(&other); it; ++it) enq(it.ptr());
    version_ = 0;
  }
  LinkedQueue& operator=(LinkedQueue const& other) {
    if (this == &other) return *this;
    LinkedQueue copy(other);
    head_.swap(copy.head_);
    std::swap(tail_, copy.tail_);
    std::swap(count_, copy.count_);
    ++version_;
    return *this;
  }
  ~LinkedQueue() { deleteAll(); }

  Node* head() const { return head_.ptr(); }

  void enq(Ptr<T> value) {
    Ptr<Node>& link = tail_ ? tail_->next : head_;
    link = make<Node>(std::move(value));
    tail_ = link.ptr();
    countInsertion();
  }

  // Removes the first value and hands it over; null when the queue is empty.
  Ptr<T> deq() {
    Ptr<Node> const first = std::move(head_);
    if (!first) return nullptr;
    head_ = std::move(first->next);
    if (!head_) tail_ = nullptr;
    countRemoval();
    return first->value;
  }

  void deleteAll() {
    Ptr<Node> node = std::move(head_);
    tail_ = nullptr;
    count_ = 0;
    ++version_;
    while (node) node = std::move(node->next);
  }

 private:
  Ptr<Node> head_;
  Node* tail_ = nullptr;
};

}  // namespace Kox
