#pragma once

#include <map>
#include <optional>
#include <string>

#include "kox/attrlog/message.h"
#include "kox/collections/hash_map.h"

namespace Kox::NboAttrLog {

// A transfer that is arriving for one entity: a text in chunks, or a collection between markers.
class FlowIn : public PtrInterface {
 public:
  explicit FlowIn(EntityId id) : id_(id) {}

  EntityId fwkKey() const { return id_; }

  AttributeId aid() const { return aid_; }
  void aidIs(AttributeId aid) { aid_ = aid; }

  // True once the end marker has arrived and is being acted on.
  bool handlingTransaction() const { return handlingTransaction_; }
  void handlingTransactionIs(bool handling) { handlingTransaction_ = handling; }

  // The text so far, or null.
  String8::Iterator const* iter() const { return iter_ ? &*iter_ : nullptr; }
  // The text so far; begins one for that attribute when there is none.
  String8::Iterator& koxFlowInIterator(AttributeId aid) {
    if (!iter_) koxFlowInIteratorIs(aid, {});
    return *iter_;
  }
  void koxFlowInIteratorIs(AttributeId aid, String8::Iterator text) {
    assert(!iter_ && "!rrc->iter()");
    aid_ = aid;
    iter_ = std::move(text);
  }
  void koxFlowInIteratorDel() {
    if (iter_ || passedOver_) aid_ = 0;
    iter_.reset();
    passedOver_.reset();
  }

  // A text that arrives only to be dropped, of which `position` bytes have come.
  bool isPassingOver(AttributeId aid) const { return passedOver_ && aid == aid_; }
  void passingOverIs(AttributeId aid, std::uint32_t position) {
    iter_.reset();
    aid_ = aid;
    passedOver_ = position;
  }
  // How much of that text has come, kept or not.
  std::uint32_t position(AttributeId aid) const {
    if (aid != aid_) return 0;
    if (iter_) return static_cast<std::uint32_t>(iter_->position());
    return passedOver_.value_or(0);
  }

  // The members of this end's that stand under keys of the arriving collection where the peer's
  // additions took out a member of this end's: a reactor put one back each time, more often than
  // the link undoes. The end of the transfer leaves such a member while it is still under its key;
  // this end sends it as its own change, made after the addition, which the peer takes. A key
  // noted with no member keeps nothing.
  bool keeps(AttributeId aid, std::string const& key, PtrInterface const* member) const {
    auto const found = kept_.find(key);
    return aid == aid_ && found != kept_.end() && found->second.ptr() == member;
  }
  void keep(std::string key, Ptr<PtrInterface const> member) {
    kept_.insert_or_assign(std::move(key), std::move(member));
  }

  // Whether more of that attribute is still to come.
  bool isArriving(AttributeId aid) const {
    return aid == aid_ && !handlingTransaction_ && (!iter_ || iter_->position() != 0) &&
           passedOver_.value_or(1) != 0;
  }

 private:
  friend HashMap<FlowIn, EntityId, FlowIn>;

  EntityId const id_;
  AttributeId aid_ = 0;
  bool handlingTransaction_ = false;
  std::optional<String8::Iterator> iter_;
  std::optional<std::uint32_t> passedOver_;
  std::map<std::string, Ptr<PtrInterface const>> kept_;
  Ptr<FlowIn> fwkHmNext_;
};

}  // namespace Kox::NboAttrLog
