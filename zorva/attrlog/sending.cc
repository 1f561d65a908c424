#include "zorva/attrlog/sending.h"

#include <algorithm>
#include <array>

#include "kox/attrlog/demuxer.h"
#include "kox/reflection/kox_attr.h"

namespace Zorva {
namespace {

using Kox::Flag;
using Kox::NboAttrLog::FlowOut;
using Kox::NboAttrLog::Out;

// A change writes the first chunk of a text itself only when more than this is free.
constexpr std::size_t roomForDirectChunk = 0xbfff;

// The adapter's flow; a new one stands at that attribute. Null when the log grants none.
FlowOut* flowAt(Adapter& adapter, Kox::AttributeId id) {
  Kox::NboAttrLog::Demuxer* const demuxer = adapter.streamDemuxer();
  if (!adapter.flowOut() && demuxer) {
    demuxer->createFlowOut(&adapter, {}, false, FlowOut::owesNothing);
    if (adapter.flowOut()) adapter.flowOut()->attrIdIs(id);
  }
  return adapter.flowOut();
}

void writeChunk(Adapter& adapter, Kox::AttributeId id, Kox::String8::IteratorConst& position) {
  Kox::Ptr<Out> const out = adapter.nboAttrLogOut();  // held for the whole message
  out->nextHeaderIs({adapter.entityId(), id});
  out->nextTokenIs(Out::payloadBegin);
  out->nextChunkIs(position);
  out->nextTokenIs(Out::recordEnd);
  // Until its last chunk has gone, the peer holds the text that was there before.
  if (position.eot()) {
    if (Kox::NboAttrLog::Demuxer* const demuxer = adapter.streamDemuxer()) {
      demuxer->crossings().written({adapter.entityId(), id});
    }
  }
}

bool sendFirstChunk(Adapter& adapter, Kox::AttributeId id, Kox::String8::IteratorConst position) {
  Out const& out = *adapter.nboAttrLogOut();
  if (out.ready() && out.freeBytes() > roomForDirectChunk) {
    writeChunk(adapter, id, position);
    if (position.eot()) return true;
  }
  if (FlowOut* const flow = flowAt(adapter, id)) {
    flow->outstandingKeysIs(1);
    flow->koxFlowOutValueEnq(id, position);
  }
  return false;
}

}  // namespace

Permission permissionToSend(Adapter& adapter, Streamed attribute) {
  if (adapter.hasFlag(Flag::changingSyncMode)) return Permission::notYet;
  if (adapter.hasFlag(Flag::applyingInbound)) return Permission::never;
  if (adapter.handlingFlowInFor(attribute.id)) return Permission::waits;
  bool const isHeld = adapter.hasFlag(Flag::outputHeld) || !adapter.hasFlag(Flag::outputAllowed);
  if (isHeld || !adapter.nboAttrLogOut() || !adapter.koxNotifierEntity()) return Permission::never;
  if (adapter.hasFlag(Flag::readOnlyOutbound) && !adapter.convertedToWritable(false)) {
    adapter.doThrowReadOnly(attribute.descriptor(attribute.id));
  }
  // Not free, the member is marked: the peer's transfer of its owner's collection has yet to add it
  // again or sweep it. Should it stay, the peer has to hear of the change, which waits until then.
  return adapter.isFreeToWrite() ? Permission::granted : Permission::waits;
}

Permission permissionToSendChange(Adapter& adapter, Streamed attribute) {
  Permission const permission = permissionToSend(adapter, attribute);
  if (permission == Permission::never) adapter.kox_bitSet().clear(Flag::applyingInbound);
  return permission;
}

bool isSweeping(Adapter const& adapter, Kox::AttributeId id) {
  Kox::NboAttrLog::Demuxer const* const demuxer = adapter.streamDemuxer();
  Kox::Ptr<Kox::NboAttrLog::FlowIn> const flow =
      demuxer ? demuxer->flowIn(adapter.entityId()) : nullptr;
  return flow && flow->aid() == id && flow->handlingTransaction();
}

bool writesNow(Adapter& adapter, Kox::AttributeId id, bool isCollection) {
  bool const room = adapter.nboAttrLogOut()->hasSufficientBuffer();
  if (adapter.flowOut()) {
    return isCollection ? adapter.prepareImmediateTransmission(id, false) && room
                        : adapter.prepareImmediateTransmission(id, !room);
  }
  if (adapter.hasFlag(Flag::resuming) || (room && !adapter.hasFlag(Flag::alwaysDefer))) return true;
  flowAt(adapter, id);
  return false;
}

bool defer(Adapter& adapter, Kox::AttributeId id) { return flowAt(adapter, id) != nullptr; }

void interrupt(Adapter& adapter, Kox::AttributeId id) {
  if (FlowOut* const flow = flowAt(adapter, id)) {
    flow->koxDataBitsIs(flow->koxDataBits() | FlowOut::interrupted);
  }
}

bool sendChunks(Adapter& adapter, Kox::AttributeId id, Kox::String8 const& text) {
  FlowOut* const flow = adapter.flowOut();
  if (!flow) return sendFirstChunk(adapter, id, text.begin());
  if (!adapter.hasFlag(Flag::resuming)) {
    adapter.prepareImmediateTransmission(id, true);
    return false;
  }

  // An older value that is half sent is finished first.
  Kox::String8::IteratorConst position = flow->koxFlowOutValueDeq().value_or(text.begin());
  do {
    if (!adapter.continueFlowOut()) {
      flow->koxFlowOutValueEnq(id, position);
      return false;
    }
    writeChunk(adapter, id, position);
  } while (!position.eot());
  return true;
}

Kox::FlagSet inheritedFlags(Adapter const& owner) {
  return owner.kox_bitSet().value() & Adapter::inheritedFlagsMask() &
         Kox::FlagSet::notificationBitMask();
}

void continueAnnouncement(Adapter& owner, Adapter& member, bool isFresh) {
  owner.doFixChildFlags(&member);
  // A member that is announced the moment it is made holds nothing that the peer's copy lacks. One
  // that joined earlier, while no flow could announce it, holds what went nowhere. One that has
  // been a copy of the peer's was not, and the peer may have lost it or be about to replace it by a
  // new member with no values yet.
  Kox::Entity const* const entity = member.koxNotifierEntity();
  if (owner.syncMode() == Adapter::syncing || owner.hasFlag(Flag::resuming) ||
      (entity &&
       ((isFresh && !entity->isJoining()) || entity->hasEntityFlag(Kox::Entity::linkedSilently) ||
        entity->hasEntityFlag(Kox::Entity::namedByPeer)))) {
    member.doThis();
  }
}

bool isApplyingInbound(Adapter const& adapter) {
  return adapter.hasFlag(Flag::applyingInbound) && !adapter.hasFlag(Flag::changingSyncMode);
}

void bindAnnouncedMember(Adapter& owner, Kox::Entity* member) {
  owner.kox_bitSet().clear(Flag::applyingInbound);
  Kox::Ptr<Out> const out = owner.nboAttrLogOut();
  Kox::Ptr<Kox::NboAttrLog::In> const in = out ? out->reverseLog() : nullptr;
  if (!member || !in) return;

  auto const position = in->cursor();
  Kox::EntityId const id = in->nextEntityId();
  Kox::Ptr<Adapter> const adapter = member->koxNboAttrLogSaIs(
      inheritedFlags(owner), Adapter::createdForMember, out, owner.msgChannel());
  adapter->doEntityIdIs(id, Kox::demuxFor(in), true);
  if (!owner.hasUnifiedEntityId()) {
    // The two ends name the owner differently, so the message is left holding this end's name.
    std::array const words{static_cast<std::uint32_t>(owner.entityId().value()),
                           static_cast<std::uint32_t>(owner.entityId().value() >> 32)};
    in->buffer().write(position, words.data(), sizeof words);
  }
  adapter->kox_bitSet().clear(Flag::marked);
}

void beginResume(Adapter& adapter, FlowOut& flow) {
  flow.koxDataBitsIs(flow.koxDataBits() & ~FlowOut::interrupted);
  for (auto it = flow.pendingAborts().iterator(); it; it.advance()) {
    adapter.sendTransactionMarker(it.key(), Adapter::attrTransactionAbort, 0);
    flow.pendingAbortDel(it.key());
  }
}

Kox::AttributeId runSteps(Adapter& adapter, FlowOut& flow, std::span<ResumeStep const> steps,
                          Kox::AttributeId from) {
  auto step = std::find_if(steps.begin(), steps.end(), [&](auto& it) { return it.id == from; });
  for (; step != steps.end(); ++step) {
    flow.attrIdIs(step->id);
    bool const finished = step->run(adapter);
    if (flow.isInterrupted()) return step->id;

    auto const next = step + 1;
    if (next != steps.end() && adapter.continueFlowOut()) continue;
    if (!finished) return step->id;
    if (next == steps.end() || (step->comesInPieces && !flow.hasDirtyAttributes())) return 0;
    return next->id;
  }
  return 0;
}

}  // namespace Zorva
