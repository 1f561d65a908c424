#pragma once

#include <cstddef>
#include <span>

#include "kox/attrlog/demuxer.h"

namespace Kox::NboAttrLog {

// Cuts the peer's bytes into messages, and acts on each or hands it to its entity's adapter.
class Receiver {
 public:
  // `replicaFlags` go to the adapters of the trees that the peer announces.
  Receiver(Demuxer&, FlagSet replicaFlags);

  // Takes every message that these bytes complete, or stops early when the log closes. After an
  // exception the log must not be used again.
  void receive(std::span<std::byte const>);

  // How many unknowns and resends have arrived from the peer, whether or not they were for an
  // identifier that is bound. A settlement carries the count.
  std::uint32_t requestsRead() const { return requestsRead_; }

 private:
  using Adapter = Demuxer::Adapter;

  bool takeMessage();
  void deliver(MsgHeader const&);
  void deliverToEntity(MsgHeader const&);
  void apply(Adapter&, MsgHeader const&);
  void takeCreation();
  void takeAcknowledgement();
  void takePublish(EntityId);
  void takeUnknown(Adapter&);
  void takeMarker(Adapter&);
  void takeResend(Adapter&);
  std::uint32_t nextSectionSize(Out::PayloadSection);
  void reportUnknown(EntityId);
  void reportUnknownMember();

  Demuxer& demuxer_;
  In& in_;
  FlagSet replicaFlags_;
  EntityId comingRoot_;  // Published, with its creation message still to come.
  std::uint32_t requestsRead_ = 0;
};

}  // namespace Kox::NboAttrLog
