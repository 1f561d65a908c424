/*
 * Reads a message for one entity and keeps what unfinished texts and passes need until the next
 * message. An Inbound settles which log to read and, when given no stream, marks the adapter as
 * applying the peer's change. An envelope has to be opened before its key or value is read, since
 * that settles the id. Partial texts and pass markers share the demuxer's FlowIn, found by the
 * adapter's entity id, so they outlast the Inbound. The free functions have no effect without a
 * demuxer.
 */
#include "zorva/attrlog/receiving.h"

#include "kox/attrlog/demuxer_manager.h"
#include "kox/core/scope_guard.h"
#include "kox/entity/dir.h"

namespace Zorva {

using Kox::Flag;
using Kox::NboAttrLog::Demuxer;
using Kox::NboAttrLog::FlowIn;
using Kox::NboAttrLog::Message;
using Kox::NboAttrLog::throwMalformed;

Inbound::Inbound(Adapter& adapter, Kox::AttributeId id, std::uint32_t size,
                 Kox::Ptr<Kox::NboAttrLog::In> const& stream)
    : adapter_(&adapter), entity_(adapter.koxNotifierEntity()), id_(id), size_(size) {
  if (!entity_) return;
  source_ = stream || !adapter.nboAttrLogOut() ? stream : adapter.nboAttrLogOut()->reverseLog();
  if (!source_) return;
  start_ = source_->cursor();
  if (stream) return;

  // Checked before the guard below sets this same flag. A nested guard would clear the flag while
  // the outer change is still being applied.
  if (adapter.hasFlag(Flag::applyingInbound)) {
    Kox::throwInternalException("entity reactor is already active");
  }
  // Should requirePeerMayWrite throw, this guard is destroyed with the other members, so the flag
  // does not stay set.
  applying_.emplace(adapter);
  adapter.requirePeerMayWrite(id);
}

void Inbound::openEnvelope(bool (*accepts)(Kox::AttributeId)) {
  if (id_ != Message::envelope && id_ != -Message::envelope) return;
  // Taken before any read, because both ends count from the start of the payload, their own four
  // bytes included. With four-byte ids, a list of two ends at 4 + 8 = 12.
  std::size_t const length = source_->remaining();
  std::uint16_t const listEnd = source_->nextU16();
  keyEnd_ = source_->nextU16();
  if (listEnd < position() || listEnd > length || listEnd % sizeof(Kox::AttributeId) != 0) {
    throwMalformed("an envelope's list does not end after an id");
  }
  if (keyEnd_ != 0 && (keyEnd_ < listEnd || keyEnd_ > length)) {
    throwMalformed("an envelope's key ends outside its payload");
  }

  while (position() < listEnd) {
    // The first accepted id wins, and moving the cursor to the list's end also stops the loop. If
    // none is accepted, id_ remains the envelope's own.
    if (Kox::AttributeId const candidate = source_->nextint(); accepts(candidate)) {
      id_ = candidate;
      source_->cursorIs(start_ + listEnd);
    }
  }
  // A positive id has one more word ahead of the key; a removal's negative id has none.
  if (id_ > 0) source_->nextU32();
}

void Inbound::skipToKeyEnd() {
  if (keyEnd_ == 0) return;
  // Going back would read bytes of the key again as the value.
  if (keyEnd_ < position()) throwMalformed("an envelope's key ends before the key does");
  source_->cursorIs(start_ + keyEnd_);
}

bool Inbound::startsText() const {
  // An empty message counts as a start, but one of 1 to 7 bytes does not, as it cannot hold the
  // two words peeked at below.
  if (size_ < 2 * sizeof(std::uint32_t)) return size_ == 0;
  auto const cursor = source_->cursor();
  source_->nextU32();
  bool const atStart = source_->nextU32() == 0;
  source_->cursorIs(cursor);
  return atStart;
}

std::optional<Kox::String8> Inbound::takeChunk(bool keep) {
  Demuxer* const demuxer = adapter_->streamDemuxer();
  Kox::Ptr<FlowIn> const flow = demuxer ? demuxer->flowIn(adapter_->entityId()) : nullptr;
  // The rest of a text whose start was passed over goes the same way.
  if (flow && flow->isPassingOver(id_) && !startsText()) keep = false;
  if (!keep) {
    std::uint32_t position = flow ? flow->position(id_) : 0;
    if (size_ == 0 && position != 0) return std::nullopt;  // It means nothing, as below.
    bool complete = true;
    if (size_ != 0) {
      Kox::ConnectionInSizeAnchor const bounds(source_, size_);
      complete = source_->skipChunk(position);
    }
    if (complete) {
      if (flow) demuxer->flowInDel(adapter_->entityId());
    } else if (demuxer) {
      demuxer->flowInIs(adapter_->entityId())->passingOverIs(id_, position);
    }
    return std::nullopt;
  }
  // With a flow, the chunk extends the iterator kept there. Without one it goes into a local,
  // which must move into a new flow if the text is unfinished.
  Kox::String8::Iterator first;
  Kox::String8::Iterator& text = flow ? flow->koxFlowInIterator(id_) : first;
  if (size_ != 0) {
    Kox::ConnectionInSizeAnchor const bounds(source_, size_);
    source_->nextChunk(text);
  }
  if (text.position() == 0) return text.text();

  if (!flow && demuxer) {
    demuxer->flowInIs(adapter_->entityId())->koxFlowInIteratorIs(id_, std::move(first));
  }
  return std::nullopt;
}

// Runs after the setter, so one that throws leaves the flow in place.
void Inbound::finishText() {
  if (Demuxer* const demuxer = adapter_->streamDemuxer()) demuxer->flowInDel(adapter_->entityId());
}

void Inbound::noteApplied() const {
  if (auto* const channel = adapter_->msgChannel()) channel->modeIs(Kox::MsgChannel::applied);
}

void Inbound::countUnknownEnumeration() const {
  if (Demuxer* const demuxer = adapter_->streamDemuxer()) demuxer->unknownEnumsInc(1);
}

void Inbound::takeSyncMode() {
  std::uint32_t const number = source_->nextU32();
  requireAllRead();
  auto const mode = Adapter::SyncModeInstance(number);
  for (auto demuxer = Kox::globalNboAttrLogDemuxerManager().nboDemuxerIterator(); demuxer;
       ++demuxer) {
    Kox::Ptr<Adapter> const peer = demuxer->reactor(adapter_->entityId());
    if (!peer || entity_ != peer->koxNotifierEntity()) continue;
    // While this is set, trackMarker opens no flow for a begin marker.
    peer->kox_bitSet().set(Flag::changingSyncMode);
    Kox::ScopeGuard const changed([&] { peer->kox_bitSet().clear(Flag::changingSyncMode); });
    peer->syncModeIs(mode);
  }
  if (auto* const channel = adapter_->msgChannel()) {
    channel->modeIs(Kox::MsgChannel::syncModeChanged);
  }

  auto const directory = Kox::dynamicCast<Kox::Dir>(entity_->parent());
  if (mode != Adapter::synced || !directory) return;
  // Cleared first, so that what the entry's change sets off here does not pass for the peer's.
  adapter_->kox_bitSet().clear(Flag::applyingInbound);
  if (auto const entry = directory->entry(entity_->name()); entry && entry->entity() == entity_) {
    entry->modeIs(Kox::MsgChannel::syncModeChanged);
  }
}

bool isNamedHere(Adapter& adapter, Kox::Entity* entity) {
  Demuxer* const demuxer = adapter.streamDemuxer();
  return demuxer && entity && demuxer->custody().isNamedHere(*entity);
}

void noteMemberRemoved(Adapter& adapter, Kox::Ptr<Kox::Entity> const& member, bool wasNamedHere) {
  if (Demuxer* const demuxer = adapter.streamDemuxer()) {
    demuxer->custody().memberRemoved(member, wasNamedHere);
  }
}

void noteReferenceDropped(Adapter& adapter, Kox::Ptr<Kox::Entity> const& entity) {
  if (Demuxer* const demuxer = adapter.streamDemuxer()) demuxer->custody().referenceDropped(entity);
}

void trackMarker(Adapter& adapter, Kox::AttributeId id, Adapter::AttrTransactionType type) {
  Demuxer* const demuxer = adapter.streamDemuxer();
  if (!demuxer) return;
  if (Kox::Ptr<FlowIn> const flow = demuxer->flowIn(adapter.entityId())) {
    // The flow stays, so the sweep can still ask it which members to keep. An end for another
    // attribute changes nothing.
    if (type == Adapter::attrTransactionEnd && flow->aid() == id) flow->handlingTransactionIs(true);
  } else if (type == Adapter::attrTransactionBegin && !adapter.hasFlag(Flag::changingSyncMode)) {
    demuxer->flowInIs(adapter.entityId())->aidIs(id);
  }
}

// Answers whether the marker belongs to the attribute that the flow is for. An end or abort also
// discards the partial text.
bool takeTextMarker(Adapter& adapter, Kox::AttributeId id, Adapter::AttrTransactionType type) {
  Demuxer* const demuxer = adapter.streamDemuxer();
  Kox::Ptr<FlowIn> const flow = demuxer ? demuxer->flowIn(adapter.entityId()) : nullptr;
  if (!flow || flow->aid() != id) return false;
  if (type == Adapter::attrTransactionAbort || type == Adapter::attrTransactionEnd) {
    flow->koxFlowInIteratorDel();
    demuxer->flowInDel(adapter.entityId());
  }
  return true;
}

std::optional<Adapter::AttrTransactionType> reconciliation(Adapter const& adapter) {
  Demuxer const* const demuxer = adapter.streamDemuxer();
  if (!demuxer || demuxer->state() >= Demuxer::connected) return std::nullopt;
  if (!adapter.hasFlag(Flag::applyingInbound)) return std::nullopt;
  // Any mode other than syncing gives the end marker.
  return adapter.syncMode() == Adapter::syncing ? Adapter::attrTransactionBegin
                                                : Adapter::attrTransactionEnd;
}

}  // namespace Zorva
