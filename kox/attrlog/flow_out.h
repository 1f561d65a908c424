#pragma once

#include <any>
#include <cassert>
#include <cstdint>
#include <optional>
#include <utility>

#include "kox/attrlog/key_set.h"
#include "kox/attrlog/out.h"

namespace Kox {

struct EntityUriPath {
  explicit EntityUriPath(String8 text = {}) : path(std::move(text)) {}
  String8 path;
};

// The two places that a flow connects. A flow of a Link needs neither.
struct ConnectDesc {
  ConnectDesc() = default;
  ConnectDesc(EntityUriPath from, EntityUriPath to)
      : source(std::move(from)), destination(std::move(to)) {}
  EntityUriPath source;
  EntityUriPath destination;
};

namespace NboAttrLog {

class FlowScheduler;

// A place in one of the scheduler's circular queues. It leaves its queue when it is destroyed.
class QueuePlace {
 public:
  QueuePlace() = default;
  QueuePlace(QueuePlace const&) = delete;
  QueuePlace& operator=(QueuePlace const&) = delete;
  ~QueuePlace() { leave(); }

  bool alone() const { return next_ == this; }
  QueuePlace& next() const { return *next_; }

  void leave() {
    previous_->next_ = next_;
    next_->previous_ = previous_;
    next_ = previous_ = this;
  }
  void moveBefore(QueuePlace& other) {
    leave();
    next_ = &other;
    previous_ = std::exchange(other.previous_, this);
    previous_->next_ = this;
  }

 private:
  QueuePlace* next_ = this;
  QueuePlace* previous_ = this;
};

// What a stream adapter still owes its peer. Each entity type adds its dirty bits and keys.
// The adapter holds its flow; the flow does not hold the adapter.
class FlowOut : public PtrInterface, private QueuePlace {
 public:
  // A flow owes every attribute from its resume id on.
  static constexpr AttributeId owesEverything = 0;
  static constexpr AttributeId owesNothing = 0x7fffffff;

  // The data bits.
  static constexpr std::uint8_t noFullPass = 0x4;    // Send dirty keys only.
  static constexpr std::uint8_t interrupted = 0x10;  // The last send lacked an identifier.

  FlowOut(Ptr<Out> const&, Ptr<Entity::KoxNboAttrLogSa> const& adapter, ConnectDesc const&,
          bool dirtyKeysOnly, AttributeId resumeId);

  virtual bool hasDirtyAttributes() const {
    return valueIter_ || changedWhileHalfSent_ || !pendingAborts_.empty();
  }

  // The attribute that the flow is at.
  AttributeId attrId() const { return attrId_; }
  void attrIdIs(AttributeId id) { attrId_ = id; }

  std::uint8_t koxDataBits() const { return dataBits_; }
  void koxDataBitsIs(std::uint8_t bits) { dataBits_ = bits; }
  bool isInterrupted() const { return (dataBits_ & interrupted) != 0; }

  unsigned outstandingKeys() const { return outstandingKeys_; }
  void outstandingKeysIs(unsigned count) { outstandingKeys_ = count; }

  // Whether a full transfer is to follow once this flow is done.
  bool fullTransferFollows() const { return fullTransferFollows_; }

  // The transfers for which the next resume begins by sending an abort marker.
  KeySet<AttributeId>& pendingAborts() { return pendingAborts_; }
  void pendingAbortIs(AttributeId id) { pendingAborts_.keyIs(id, true); }
  void pendingAbortDel(AttributeId id) { pendingAborts_.keyDel(id); }

  // The key at which an unfinished pass over a collection goes on.
  bool hasBookmark() const { return bookmark_.has_value(); }
  // That key, if the pass that stopped is over that collection.
  template <class Key>
  Key const* bookmarkIn(AttributeId collection) const {
    return bookmarked_ == collection ? std::any_cast<Key>(&bookmark_) : nullptr;
  }
  void bookmarkDel() { bookmark_.reset(); }
  template <class Key>
  void koxFlowOutBookmarkEnq(AttributeId collection, Key const& key) {
    assert(!hasBookmark() && "!rsc->bookmark()");
    bookmark_ = key;
    bookmarked_ = collection;
  }
  // Another collection's bookmark is dropped: that pass starts over.
  template <class Key>
  std::optional<Key> koxFlowOutBookmarkDeq(AttributeId collection) {
    std::any const taken = std::exchange(bookmark_, {});
    Key const* const key = bookmarked_ == collection ? std::any_cast<Key>(&taken) : nullptr;
    return key ? std::optional(*key) : std::nullopt;
  }

  // The position in a text that is partly sent.
  bool hasValueIter() const { return valueIter_.has_value(); }
  bool isHalfWayThrough(AttributeId text) const { return valueIter_ && halfSent_ == text; }
  void koxFlowOutValueEnq(AttributeId text, String8::IteratorConst const& position) {
    assert(!hasValueIter() && "!rsc->valueIter()");
    valueIter_ = position;
    halfSent_ = text;
  }
  // The text that is partly sent goes again from its start.
  void restartText() {
    if (valueIter_) valueIter_ = valueIter_->text().begin();
  }
  std::optional<String8::IteratorConst> koxFlowOutValueDeq() {
    return std::exchange(valueIter_, std::nullopt);
  }

 private:
  friend class FlowScheduler;
  friend class Entity::KoxNboAttrLogSa;

  Entity::KoxNboAttrLogSa* adapter_;
  AttributeId attrId_;
  AttributeId resumeId_ = 0;
  AttributeId bookmarked_ = 0;
  AttributeId halfSent_ = 0;
  unsigned outstandingKeys_ = 0;
  std::uint8_t dataBits_;
  // Finishing the older text clears its dirty bit, so the change has to be played again then.
  bool changedWhileHalfSent_ = false;
  bool fullTransferFollows_ = false;
  std::uint64_t interruptedInRun_ = 0;
  std::any bookmark_;
  std::optional<String8::IteratorConst> valueIter_;
  KeySet<AttributeId> pendingAborts_;
};

}  // namespace NboAttrLog
}  // namespace Kox
