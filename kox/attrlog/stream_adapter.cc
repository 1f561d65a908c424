/*
 * Ties one entity's adapter to its log and decides when it may write. Construction draws an
 * identifier, `koxOnInit` binds it in the demuxer, `announcedIs` opens output, and `doThis`
 * schedules the first full transfer. When the entity dies, the adapter is retired and the peer may
 * be told. The demuxer is reached through `out_`, so an adapter without a log has none, and the
 * methods here test for that. Identifier, log and binding have to change together, which `moveTo`
 * and `doEntityIdIs` see to.
 */
#include "kox/attrlog/stream_adapter.h"

#include <exception>

#include "kox/attrlog/anatomy.h"
#include "kox/attrlog/demuxer.h"
#include "kox/core/strep.h"
#include "kox/reflection/kox_attr.h"

namespace Kox {

using Adapter = Entity::KoxNboAttrLogSa;
using NboAttrLog::Demuxer;
using NboAttrLog::Message;

namespace {

// The names in a copy are the peer's bytes, and may be long and of any value.
String8 nameOf(Adapter const& adapter) {
  Entity const* const entity = adapter.koxNotifierEntity();
  return entity ? fullNameExcerpt(entity->fullName().view()) : String8();
}

}  // namespace

StreamAdapter::SyncMode StreamAdapter::SyncModeInstance(std::uint32_t number) {
  if (number > syncing) throwRangeException("StreamAdapter::SyncMode");
  return static_cast<SyncMode>(number);
}

NboAttrLog::FlowOut::FlowOut(Ptr<Out> const&, Ptr<Adapter> const& adapter, ConnectDesc const&,
                             bool dirtyKeysOnly, AttributeId resumeId)
    : adapter_(adapter.ptr()), attrId_(resumeId), dataBits_(dirtyKeysOnly ? noFullPass : 0) {}

Adapter::KoxNboAttrLogSa(Kox_BitSet flags, Ptr<Entity> const& entity, unsigned,
                         Ptr<NboAttrLog::Out> out, PtrInterface* channel)
    : out_(std::move(out)), channel_(dynamic_cast<MsgChannel::Constrainer::KoxEntry*>(channel)) {
  kox_bitSet().notificationFlagsIs(flags);
  // Set whatever `flags` says, since a new adapter has no flow yet.
  kox_bitSet().set(Flag::immediateMode);
  isWeakReferenceIs(hasFlag(Flag::holdsEntityWeakly));
  servedNotifierIs(entity, true);
  // This only draws the identifier. Messages cannot find the adapter by it until `koxOnInit` binds
  // it.
  if (Demuxer* const demuxer = streamDemuxer()) id_ = demuxer->newEntityId();
}

Adapter::~KoxNboAttrLogSa() {
  if (flow_) flow_->leave();  // Someone else may hold the flow, which must not be resumed again.
}

void Adapter::servedNotifierIs(Ptr<PtrInterface const> const& notifier, bool serves) {
  servesNotifier_ = serves;
  NotifieeConst::notifierIs(notifier);
  NotifieeConst::isRegisteredNotifieeIs(false);
}

void Adapter::onZeroReferences() {
  Ptr<Demuxer> const demuxer = streamDemuxer();
  if (!demuxer) return;
  // Worked out before `retire` takes the adapter out of the log. A peer that was never given the
  // identifier has nothing to release, and one that chose it itself is not sent a release for it.
  bool const peerMustLetGo = hasFlag(Flag::announced) && demuxer->isOwn(id_);
  demuxer->retire(*this);
  if (peerMustLetGo && demuxer->isOpen()) out_->write({id_, Message::release});
}

void Adapter::onNotificationException(AttributeId) {
  if (Demuxer* const demuxer = streamDemuxer()) demuxer->failureIs(std::current_exception());
}

void Adapter::handleAttrTransaction(AttributeId, AttrTransactionType type, std::uint32_t) {
  Demuxer* const demuxer = streamDemuxer();
  // An abort ends the arrival just as an end marker does, while a begin marker changes nothing
  // here.
  if (!demuxer || (type != attrTransactionEnd && type != attrTransactionAbort)) return;
  // A flow that stayed would silence this end's own changes of that attribute for good.
  if (auto const flow = demuxer->flowIn(id_); flow && !flow->iter()) demuxer->flowInDel(id_);
}

void Adapter::koxOnInit() {
  // The flags passed at construction may already hold `announced`; otherwise output starts closed.
  kox_bitSet().set(Flag::outputAllowed, hasFlag(Flag::announced));
  if (Demuxer* const demuxer = streamDemuxer()) demuxer->reactorIs(*this);
}

void Adapter::doRemountSelf(Ptr<NboAttrLog::Out> const& out) {
  Ptr<Adapter> const self(this);
  Ptr<Entity> const entity = koxNotifierEntity();
  // The members go first, and only by way of a real log: a search with none finds any link's.
  if (Ptr<NboAttrLog::Out> const old = out_; old && entity) {
    for (Ptr<Entity> const& member : NboAttrLog::subtree(*entity)) {
      if (member == entity) continue;
      if (Ptr<Adapter> const adapter = member->koxNboAttrLogSa(old)) adapter->moveTo(nullptr);
    }
  }
  moveTo(out);
}

void Adapter::moveTo(Ptr<NboAttrLog::Out> const& out) {
  // The flow goes while `out_` is still the old log, and the old binding is removed while `id_` is
  // still its key. The new identifier can be drawn only after `out_` has changed, because it comes
  // from the new log's demuxer.
  flowDel();
  if (Demuxer* const old = streamDemuxer(); old && old->reactor(id_) == this) old->reactorDel(id_);
  out_ = out;
  // What the old peer was told means nothing to the new one. With `transferScheduled` cleared,
  // `doThis` can schedule a full transfer again.
  kox_bitSet().clear(Flag::announced | Flag::transferScheduled | Flag::marked);
  Demuxer* const demuxer = streamDemuxer();
  id_ = demuxer ? demuxer->newEntityId() : EntityId();
  if (demuxer) demuxer->reactorIs(*this);
}

void Adapter::doEntityIdIs(EntityId const& id, Ptr<Demuxer> const& demuxer, bool bind) {
  // The demuxer holds the adapter, so unbinding it below could drop the last reference before it
  // is bound again.
  Ptr<Adapter> const self(this);
  Ptr<Entity> const entity = koxNotifierEntity();
  // The old binding is removed only if it leads to this adapter, so that another one bound to the
  // same identifier stays.
  if (Demuxer* const old = streamDemuxer(); old && id != id_ && old->reactor(id_) == this) {
    old->reactorDel(id_);
  }
  id_ = id;
  announcedIs();
  if (demuxer && bind) demuxer->reactorIs(*this);
}

void Adapter::announcedIs() {
  kox_bitSet().set(Flag::announced | Flag::outputAllowed);
  // A peer that did not know the identifier skipped what was sent before, so a text that is half
  // sent starts again.
  if (flow_) flow_->restartText();
}

void Adapter::doThis() {
  Demuxer* const demuxer = streamDemuxer();
  // An identifier of the peer's means that the peer named the entity and owes the transfer. The
  // flag makes a repeated call do nothing.
  if (!demuxer || !demuxer->isOwn(id_) || hasFlag(Flag::transferScheduled)) return;
  if (flow_) {
    // The flow may be part way through earlier changes, so it is kept and told that a full
    // transfer is to follow.
    flow_->fullTransferFollows_ = true;
  } else {
    demuxer->createFlowOut(this, {}, false, FlowOut::owesEverything);
  }
  kox_bitSet().set(Flag::transferScheduled);
}

void Adapter::doFixChildFlags(Ptr<StreamAdapter> const& child) const {
  child->kox_bitSet().clear(~inheritedFlagsMask());
  // `syncModeIs` is virtual and may do more than store the mode, so it is not called for an equal
  // one.
  if (child->syncMode() != syncMode()) child->syncModeIs(syncMode());
}

bool Adapter::prepareImmediateTransmission(AttributeId id, bool) {
  if (hasFlag(Flag::resuming)) return true;
  // The part already sent is now out of date, so the flow has to know that the text changed under
  // it.
  if (flow_ && flow_->isHalfWayThrough(id)) flow_->changedWhileHalfSent_ = true;
  return false;
}

bool Adapter::handlingFlowInFor(AttributeId id) const {
  Demuxer const* const demuxer = streamDemuxer();
  if (!demuxer || !demuxer->isArriving(id_, id)) return false;
  // When both ends are in the middle of the same text, neither may wait for the other.
  return !flow_ || !flow_->isHalfWayThrough(id);
}

void Adapter::sendTransactionMarker(AttributeId id, AttrTransactionType type, unsigned number) {
  if (!out_ || !koxNotifierEntity()) return;
  // The three values match what `Receiver::takeMarker` reads: attribute, kind, number.
  out_->write({id_, Message::marker}, id, static_cast<unsigned>(type), number);
  // A full pass changes every key of its collection, those that it does not send included.
  if (Demuxer* const demuxer = streamDemuxer(); demuxer && type == attrTransactionBegin) {
    demuxer->crossings().written({id_, id, {}, true});
  }
}

void Adapter::doThrowReadOnly(Ptr<KoxAttr const> const& attribute) const {
  String8 const what = attribute ? "attribute " + attribute->name() : String8("an attribute");
  throw ReadOnlyException("cannot change " + what + " of read-only proxy " + nameOf(*this));
}

void Adapter::refuseUnlessExcepted(AttributeId id) {
  // The exception for the single attribute is asked first, and conversion of the whole adapter
  // only if that one refuses.
  if (readOnlyRemoteOk(id) || convertedToWritable(false)) return;
  throwInternalException("write-update from readonly proxy: " + nameOf(*this) +
                         " peerName: " + (out_ ? out_->peerName() : String8()));
}

void Adapter::doBaseKoxNboAttrLogSaMsg(AttributeId id, DeserializationOptions, std::uint32_t,
                                       Ptr<NboAttrLog::In> const& stream) {
  if (id != Message::envelope && id != -Message::envelope) {
    NboAttrLog::throwMalformed(format("no message %d is known for ", id) + nameOf(*this));
  }
  // The payload has to be consumed even though it is ignored, or the receiver would reject the
  // message for its unread bytes.
  Ptr<NboAttrLog::In> const in = stream || !out_ ? stream : out_->reverseLog();
  if (in) in->skipRest();
}

void Adapter::flowIs(Ptr<FlowOut> flow) {
  flow_ = std::move(flow);
  kox_bitSet().set(Flag::immediateMode, !flow_);
}

void Adapter::flowDel() {
  if (!flow_) return;
  // The adapter class needs the flow to find the place it must drop, so this comes before the flow
  // is let go.
  freeResyncState(flow_);
  flow_->leave();
  flowIs(nullptr);
}

Adapter::HandlingScheduledFlowOutAnchor::HandlingScheduledFlowOutAnchor(Adapter& adapter)
    : adapter_(&adapter), out_(adapter.out_), wasResuming_(adapter.hasFlag(Flag::resuming)) {
  // Without a flow the flag is cleared, even inside an outer resume; the destructor puts back the
  // outer value.
  adapter.kox_bitSet().set(Flag::resuming, adapter.flowOut() != nullptr);
  if (out_) out_->enterResume();
}

Adapter::HandlingScheduledFlowOutAnchor::~HandlingScheduledFlowOutAnchor() {
  // Uses the log saved at the start, so that enter and leave stay paired even if the adapter has
  // moved to another log during the resume.
  if (out_) out_->leaveResume();
  adapter_->kox_bitSet().set(Flag::resuming, wasResuming_);
}

}  // namespace Kox
