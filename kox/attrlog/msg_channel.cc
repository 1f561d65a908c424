/*
 * Keeps one creation context per thread, which nested anchors overwrite and then restore.
 */
#include "kox/attrlog/msg_channel.h"

namespace Kox::MsgChannel {

Constrainer& constrainer() {
  static thread_local Constrainer instance;
  return instance;
}

DeserializingEidAnchor::DeserializingEidAnchor(EntityId const& eid, Entity* parent)
    : saved_(constrainer()) {
  constrainer().deserializingEidIs(eid);
  constrainer().deserializingInParentIs(parent);
}

// Also runs when the creation throws, so no stale parent pointer stays behind.
DeserializingEidAnchor::~DeserializingEidAnchor() { constrainer() = saved_; }

}  // namespace Kox::MsgChannel
