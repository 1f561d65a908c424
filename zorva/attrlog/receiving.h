// The steps of the receiving side that are the same for every entity type.
#pragma once

#include <cstdint>
#include <optional>

#include "kox/attrlog/stream_adapter.h"
#include "zorva/attrlog/sending.h"

namespace Zorva {

// For its scope, the adapter sends nothing back for the first change that it is told of.
class ApplyingInbound {
 public:
  explicit ApplyingInbound(Adapter& adapter) : adapter_(adapter) {
    adapter_.kox_bitSet().set(Kox::Flag::applyingInbound);
  }
  ApplyingInbound(ApplyingInbound const&) = delete;
  ApplyingInbound& operator=(ApplyingInbound const&) = delete;
  ~ApplyingInbound() { adapter_.kox_bitSet().clear(Kox::Flag::applyingInbound); }

 private:
  Adapter& adapter_;
};

// One message while its adapter handles it.
class Inbound {
 public:
  // With no `stream`, the message is to be applied. That raises Kox::InternalException when the
  // adapter is applying another, or when its peer may not write.
  Inbound(Adapter&, Kox::AttributeId, std::uint32_t size,
          Kox::Ptr<Kox::NboAttrLog::In> const& stream);

  // False when there is no log to read or no entity, and so nothing to do.
  explicit operator bool() const { return static_cast<bool>(source_); }
  // False in stream mode, where the entity is not changed.
  bool applies() const { return applying_.has_value(); }
  Kox::NboAttrLog::In& source() const { return *source_; }
  // The attribute, negated for a removal.
  Kox::AttributeId id() const { return id_; }

  // If the message is an envelope, the first id in it that is accepted becomes the message's own.
  void openEnvelope(bool (*accepts)(Kox::AttributeId));
  // Passes over what an envelope puts between a key and the member's identifier.
  void skipToKeyEnd();
  // Raises Kox::AttrLogException when more than `unread` bytes follow the values read. It comes
  // before the setter or collection operation runs, or the answer in stream mode is written.
  void requireAllRead(std::size_t unread = 0) const { source_->requireAtMost(unread); }

  // Takes one chunk, and answers the text if that completes it. `finishText` follows its setter.
  // Without `keep`, the text so far is dropped, and the rest of it is only checked as it comes.
  std::optional<Kox::String8> takeChunk(bool keep);
  // The message is skipped, having crossed a change of this end's. A reference in it to an entity
  // that has died here is not asked about, since nothing depends on it.
  void passOver() const { source_->takeUnboundReference(); }
  void finishText();

  // Tells the adapter's message channel, if it has one.
  void noteApplied() const;
  void countUnknownEnumeration() const;
  void takeSyncMode();

 private:
  std::uint64_t position() const { return source_->cursor() - start_; }
  bool startsText() const;

  Kox::Ptr<Adapter> const adapter_;
  Kox::Ptr<Kox::Entity> const entity_;
  Kox::Ptr<Kox::NboAttrLog::In> source_;
  Kox::NboAttrLog::In::Position start_ = 0;
  Kox::AttributeId id_;
  std::uint32_t size_;
  std::uint16_t keyEnd_ = 0;
  std::optional<ApplyingInbound> applying_;
};

// Whether the adapter's log has announced the entity, which may be null, as one of this end's own.
bool isNamedHere(Adapter&, Kox::Entity*);
// Both tell the log what a change by the peer has let go of. The entity may be null.
void noteMemberRemoved(Adapter&, Kox::Ptr<Kox::Entity> const&, bool wasNamedHere);
void noteReferenceDropped(Adapter&, Kox::Ptr<Kox::Entity> const&);

// Opens or closes the adapter's incoming flow for a marker.
void trackMarker(Adapter&, Kox::AttributeId, Adapter::AttrTransactionType);
// A marker on a text: an end or an abort discards the chunks so far. Answers false when that text
// is not arriving, and the marker means nothing.
bool takeTextMarker(Adapter&, Kox::AttributeId, Adapter::AttrTransactionType);

// The marker with which to reconcile the adapter's collections now, if it is the time for that.
std::optional<Adapter::AttrTransactionType> reconciliation(Adapter const&);

}  // namespace Zorva
