#pragma once

#include <cstdint>

#include "kox/attrlog/flow_out.h"
#include "kox/attrlog/msg_channel.h"
#include "kox/attrlog/out.h"
#include "kox/core/reactor.h"
#include "kox/entity/entity.h"

namespace Kox {

class KoxAttr;

// The operations that a log calls on the adapter of one entity. Each entity type implements them.
class StreamAdapter : public PtrInterface::Notifiee {
 public:
  // While `syncing`, a member's first transfer follows its announcement even when it is new.
  enum SyncMode : unsigned { unsynced = 0, synced = 1, syncing = 2 };
  enum AttrTransactionType : unsigned {
    attrTransactionBegin = 0,
    attrTransactionAbort = 1,
    attrTransactionEnd = 2,
  };
  struct DeserializationOptions {};

  // An unknown number raises RangeException.
  static SyncMode SyncModeInstance(std::uint32_t number);

  // The flags that a member's adapter takes from its owner's.
  static constexpr std::uint32_t inheritedFlagsMask() {
    return ~(Flag::applyingInbound | Flag::marked | Flag::neverInherited | Flag::seldomInherited |
             Flag::changingSyncMode);
  }

  bool isStreamAdapter() const override { return true; }

  // Sends what the flow owes from that attribute on. Answers where to go on, or 0 at the end.
  // The framework's own attributes, which come first, are not replicated.
  virtual AttributeId handleAttrFlowOut(AttributeId) { return 0; }
  // Drops the flow's place in the collection or text that it is at.
  virtual void freeResyncState(Ptr<NboAttrLog::FlowOut> const&) {}
  // Announces the members of the owned collections.
  virtual void koxInstantiateSerialize() {}
  // Announces the entity by a creation message, and schedules its transfer.
  virtual void doSerializeOrphan() = 0;
  // Takes one message of `size` bytes. With no `stream`, it is read from the adapter's own log and
  // applied. With one, it is read from there and answered with the entity's current value.
  virtual void handleAttrDeserialization(AttributeId, DeserializationOptions, std::uint32_t size,
                                         Ptr<NboAttrLog::In> const& stream) = 0;
  virtual void handleAttrTransaction(AttributeId, AttrTransactionType, std::uint32_t) = 0;
  // Makes a flow of the adapter's own class, for the caller to keep.
  virtual Ptr<NboAttrLog::FlowOut> flowOutIs(Ptr<NboAttrLog::Out> const&, ConnectDesc const&,
                                             bool dirtyKeysOnly, AttributeId resumeId) = 0;
  // Acts as if the attribute had just changed. For a collection, `key` points to a key.
  virtual void doNotification(AttributeId, void* /*key*/) {}
  virtual void syncModeIs(SyncMode mode) { syncMode_ = mode; }
  virtual void koxDoZombieReactors(bool zombie) { koxMarkedForDeletionIs(zombie); }

  SyncMode syncMode() const { return syncMode_; }
  bool hasFlag(std::uint32_t anyOf) const { return kox_bitSet().hasAny(anyOf); }

 private:
  SyncMode syncMode_ = unsynced;
};

// Replicates one entity over one attribute log. The log's demuxer holds it.
//
// The adapter is in immediate mode exactly while it has no flow. It writes a change at once if the
// log has room, and otherwise gets a flow, which remembers the change until the log resumes it.
class Entity::KoxNboAttrLogSa : public StreamAdapter {
 public:
  using FlowOut = NboAttrLog::FlowOut;
  class HandlingScheduledFlowOutAnchor;

  // The creation word says who is making the adapter. Kox treats both alike.
  static constexpr unsigned createdForTop = 0, createdForMember = 1;

  ~KoxNboAttrLogSa() override;

  // The entity has died: the peer is told, and the adapter leaves the log.
  void onZeroReferences() override;
  // Nobody could see a failure inside change dispatch, so the log keeps it for its host.
  void onNotificationException(AttributeId) override;
  void handleAttrTransaction(AttributeId, AttrTransactionType, std::uint32_t) override;
  // Joins the log, and stays silent until `announcedIs`.
  virtual void koxOnInit();
  // Takes the adapters of all the members below off the present log, and then moves this one to
  // `out`, under a new identifier. Null leaves it without a log. The peers are not told.
  virtual void doRemountSelf(Ptr<NboAttrLog::Out> const& out);

  // Each of these may be null. The raw pointers are valid while the adapter keeps its entity, log
  // or flow; an adapter on a Link holds its entity weakly, so take a Ptr to keep it.
  Entity* koxNotifierEntity() const {
    return servesNotifier_ ? const_cast<Entity*>(static_cast<Entity const*>(rawNotifier()))
                           : nullptr;
  }
  Ptr<NboAttrLog::Out> const& nboAttrLogOut() const { return out_; }
  NboAttrLog::Demuxer* streamDemuxer() const { return out_ ? out_->demuxer() : nullptr; }
  MsgChannel::Constrainer::KoxEntry* msgChannel() const { return channel_.ptr(); }
  FlowOut* flowOut() const { return flow_.ptr(); }

  EntityId entityId() const { return id_; }
  EntityId fwkKey() const { return id_; }
  bool hasUnifiedEntityId() const { return id_.isUnified(); }
  // Takes an identifier that the log has carried. With `bind`, the demuxer knows it by that.
  void doEntityIdIs(EntityId const&, Ptr<NboAttrLog::Demuxer> const&, bool bind);
  // A finished record has given the adapter's identifier to the peer.
  void announcedIs();
  // Whether this end has sent a reference to the entity under the peer's identifier. A release that
  // crosses it leaves the copy whole.
  bool isReferredToHere() const { return isReferredToHere_; }
  void referredToHereIs() { isReferredToHere_ = true; }

  // Schedules the first full transfer, once. The end that named an entity is the one to send it.
  void doThis();
  // Gives a member's adapter this one's sync mode, and clears the flags it must not inherit.
  void doFixChildFlags(Ptr<StreamAdapter> const& child) const;

  // Whether the adapter is neither marked nor held, and allowed to write.
  bool isFreeToWrite() const {
    return !hasFlag(Flag::marked | Flag::outputHeld) && hasFlag(Flag::outputAllowed);
  }
  // Asked while there is a flow: whether to write the attribute now. Only a resume may.
  bool prepareImmediateTransmission(AttributeId, bool lacksRoom);
  // Whether a resume may send more. The log only fills meanwhile, so false stays false.
  bool continueFlowOut() const { return out_ && out_->fitsLargestMessage(); }
  // Whether that attribute is arriving from the peer, so that nothing of it may be sent.
  bool handlingFlowInFor(AttributeId) const;
  void sendTransactionMarker(AttributeId, AttrTransactionType, unsigned);

  // The exceptions to the read-only flags. Kox grants none; an adapter class may.
  virtual bool convertedToWritable(bool /*force*/) { return false; }
  virtual bool readOnlyRemoteOk(AttributeId) const { return false; }
  // Raises ReadOnlyException. The attribute may be null.
  [[noreturn]] void doThrowReadOnly(Ptr<KoxAttr const> const& attribute) const;
  // Raises InternalException unless the peer may change that attribute.
  void requirePeerMayWrite(AttributeId id) {
    if (hasFlag(Flag::readOnlyInbound)) [[unlikely]] {
      refuseUnlessExcepted(id);
    }
  }

  // Takes a message that the entity type does not know. An envelope that offers nothing the type
  // accepts is skipped; anything else raises AttrLogException.
  virtual void doBaseKoxNboAttrLogSaMsg(AttributeId, DeserializationOptions, std::uint32_t size,
                                        Ptr<NboAttrLog::In> const& stream);

 protected:
  KoxNboAttrLogSa(Kox_BitSet, Ptr<Entity> const&, unsigned creationWord, Ptr<NboAttrLog::Out>,
                  PtrInterface* channel);

  // `serves` says that the notifier is an entity of the adapter's type.
  void servedNotifierIs(Ptr<PtrInterface const> const& notifier, bool serves);

 private:
  friend class NboAttrLog::Demuxer;
  friend class NboAttrLog::FlowScheduler;
  friend HashMap<KoxNboAttrLogSa, EntityId, KoxNboAttrLogSa>;

  void refuseUnlessExcepted(AttributeId);
  void moveTo(Ptr<NboAttrLog::Out> const&);
  void flowIs(Ptr<FlowOut>);
  void flowDel();

  bool servesNotifier_ = false;
  EntityId id_;
  Ptr<NboAttrLog::Out> out_;
  Ptr<MsgChannel::Constrainer::KoxEntry> const channel_;
  Ptr<FlowOut> flow_;
  Ptr<Entity> kept_;  // The entity, while the log keeps it alive for the peer.
  bool isReferredToHere_ = false;
  Ptr<KoxNboAttrLogSa> fwkHmNext_;
};

// The scope of a resume. It sets `Flag::resuming` if there is a flow, and restores it afterwards.
class Entity::KoxNboAttrLogSa::HandlingScheduledFlowOutAnchor {
 public:
  explicit HandlingScheduledFlowOutAnchor(KoxNboAttrLogSa& adapter);
  HandlingScheduledFlowOutAnchor(HandlingScheduledFlowOutAnchor const&) = delete;
  HandlingScheduledFlowOutAnchor& operator=(HandlingScheduledFlowOutAnchor const&) = delete;
  ~HandlingScheduledFlowOutAnchor();

 private:
  Ptr<KoxNboAttrLogSa> const adapter_;
  Ptr<NboAttrLog::Out> const out_;
  bool const wasResuming_;
};

}  // namespace Kox
