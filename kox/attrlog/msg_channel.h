#pragma once

#include <utility>

#include "kox/attrlog/message.h"
#include "kox/entity/entity.h"

namespace Kox::MsgChannel {

// What a channel last saw.
enum Mode : unsigned { idle = 0, applied = 1, syncModeChanged = 3 };

// Tells code that runs during the creation of an announced member which member that is.
class Constrainer {
 public:
  // Groups stream adapters into a channel. A member's adapter joins its owner's.
  class KoxEntry : public PtrInterface {
   public:
    Mode mode() const { return mode_; }
    void modeIs(Mode mode) { mode_ = mode; }

   private:
    Mode mode_ = idle;
  };

  // 0 and null while no member is being created. The parent is valid while that member is made.
  EntityId deserializingEid() const { return eid_; }
  Entity* deserializingInParent() const { return parent_; }
  void deserializingEidIs(EntityId const& eid) { eid_ = eid; }
  void deserializingInParentIs(Entity* parent) { parent_ = parent; }

 private:
  EntityId eid_;
  Entity* parent_ = nullptr;
};

// This thread's.
Constrainer& constrainer();

// Sets the constrainer's identifier and parent for a scope.
class DeserializingEidAnchor {
 public:
  DeserializingEidAnchor(EntityId const& eid, Entity* parent);
  DeserializingEidAnchor(DeserializingEidAnchor const&) = delete;
  DeserializingEidAnchor& operator=(DeserializingEidAnchor const&) = delete;
  ~DeserializingEidAnchor();

 private:
  Constrainer const saved_;
};

}  // namespace Kox::MsgChannel
