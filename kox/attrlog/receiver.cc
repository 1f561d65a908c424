#include "kox/attrlog/receiver.h"

#include <array>

#include "kox/attrlog/anatomy.h"
#include "kox/core/strep.h"
#include "kox/reflection/kox_type.h"

namespace Kox::NboAttrLog {
namespace {

// Bytes are buffered this many at a time, so that the buffer stays small and in the cache.
constexpr std::size_t sliceBytes = std::size_t{64} * 1024;

void requireAllRead(In const& in) { in.requireAtMost(0); }

}  // namespace

Receiver::Receiver(Demuxer& demuxer, FlagSet replicaFlags)
    : demuxer_(demuxer), in_(*demuxer.in()), replicaFlags_(replicaFlags) {
  replicaFlags_.set(Flag::holdsEntityWeakly);
}

void Receiver::receive(std::span<std::byte const> bytes) {
  std::size_t const arrived = bytes.size();
  while (!bytes.empty() && demuxer_.isOpen()) {
    std::size_t const size = std::min(bytes.size(), sliceBytes);
    in_.feed(bytes.first(size));
    bytes = bytes.subspan(size);
    while (demuxer_.isOpen() && takeMessage()) continue;
    in_.forgetConsumed();
  }
  if (demuxer_.isOpen()) demuxer_.custody().reviewStrays(arrived);
}

// Answers false when the next message has not arrived in full.
bool Receiver::takeMessage() {
  std::array<std::byte, MsgHeader::wireSize + sizeof(Out::TransactToken)> head;
  if (in_.remaining() < head.size()) return false;
  in_.buffer().read(in_.cursor(), head.data(), head.size());

  std::byte const* at = head.data();
  MsgHeader header;
  auto const size = loadWord<std::uint32_t>(at);
  header.entityId = EntityId(loadWord<std::uint64_t>(at));
  header.attributeId = static_cast<AttributeId>(loadWord<std::uint32_t>(at));
  auto const flags = loadWord<std::uint8_t>(at);
  header.headerFlag = flags == MsgHeader::headerFlagBit;
  header.firstWord = loadWord<std::uint32_t>(at);
  header.secondWord = loadWord<std::uint32_t>(at);
  if (loadWord<std::uint8_t>(at) != Out::payloadBegin) throwMalformed("no token opens the payload");
  if (flags > MsgHeader::headerFlagBit) throwMalformed("unknown header flags");
  if (header.firstWord != (header.headerFlag ? 0 : size)) {
    throwMalformed("the header contradicts the payload's length");
  }
  if (header.secondWord != 0 && header.secondWord != MsgHeader::memberAdd) {
    throwMalformed("unknown kind of message");
  }
  if (in_.remaining() < std::uint64_t{size} + MsgHeader::frameSize) return false;

  In::Position const payload = in_.cursor() + head.size();
  in_.cursorIs(payload + size);
  if (in_.nextU8() != Out::recordEnd) throwMalformed("no token ends the record");
  In::Position const next = in_.cursor();

  in_.cursorIs(payload);
  {
    ConnectionInSizeAnchor const bounds(&in_, size);
    deliver(header);
    if (demuxer_.isOpen()) requireAllRead(in_);
  }
  in_.cursorIs(next);
  return true;
}

void Receiver::deliver(MsgHeader const& header) {
  EntityId const id = header.entityId;
  bool const isForLog = header.attributeId == Message::creation ||
                        header.attributeId == Message::settled ||
                        header.attributeId == Message::acknowledgement;
  if (isForLog != (id == logId)) throwMalformed("a message has the wrong kind of addressee");
  Crossings& crossings = demuxer_.crossings();
  // Counted before it is applied, so that whatever a reactor writes meanwhile is known to have
  // been written after it.
  if (!crossings.decides() && isChange(header.attributeId)) {
    demuxer_.out()->acknowledgementIs(crossings.taken());
  }
  // Even one that is turned away or overtaken may be removed by what this end writes, and the
  // peer then keeps it until this end settles.
  if (header.attributeId == Message::creation || header.secondWord == MsgHeader::memberAdd) {
    demuxer_.peerHasNamed();
  }

  switch (header.attributeId) {
    case Message::creation:
      return takeCreation();
    case Message::acknowledgement:
      return takeAcknowledgement();
    case Message::settled: {
      // With no count, the peer has read no request.
      std::uint32_t const requests = in_.remaining() == 0 ? 0 : in_.nextU32();
      requireAllRead(in_);
      return demuxer_.custody().settle(requests == demuxer_.requestsWritten());
    }
    case Message::publish:
      return takePublish(id);
    case Message::release:
      if (demuxer_.isOwn(id)) throwMalformed("the peer released an identifier of this end");
      demuxer_.noteReleased(id);
      [[fallthrough]];
    default:
      return deliverToEntity(header);
  }
}

void Receiver::deliverToEntity(MsgHeader const& header) {
  if (header.attributeId == Message::unknown || header.attributeId == Message::resend) {
    ++requestsRead_;
  }
  bool const addsMember = header.secondWord == MsgHeader::memberAdd;
  Ptr<Adapter> const adapter = demuxer_.reactor(header.entityId);
  Ptr<Entity> const entity = adapter ? adapter->koxNotifierEntity() : nullptr;
  In::Position const payload = in_.cursor();
  if (!entity) {
    // It died here while the message was on its way.
    if (addsMember) {
      reportUnknown(header.entityId);  // Or the peer might announce the member to it for ever.
      reportUnknownMember();
    }
    return in_.skipRest();
  }
  // Each run holds the test that it is added to.
  if (entity->isCountNearlyFull()) throwMalformed("too many references to one entity");
  switch (header.attributeId) {
    case Message::release:
      requireAllRead(in_);
      return demuxer_.custody().release(*adapter);
    case Message::unknown:
      return takeUnknown(*adapter);
    case Message::marker:
      return takeMarker(*adapter);
    case Message::resend:
      return takeResend(*adapter);
    default:
      apply(*adapter, header);
  }

  // The peer referred to an entity that has died here. It still has that entity, so it is asked to
  // announce it anew and say again what it meant.
  EntityId const unbound = in_.takeUnboundReference();
  if (unbound == EntityId()) return;
  requireAllRead(in_);
  reportUnknown(unbound);
  in_.cursorIs(payload);
  if (addsMember) return reportUnknownMember();

  Ptr<Out> const& out = demuxer_.out();
  demuxer_.noteRequestWritten();
  out->nextHeaderIs({header.entityId, Message::resend});
  out << Out::payloadBegin << header.attributeId;
  while (in_.remaining() > 0) out->nextWordIs(in_.nextU8());
  out << Out::recordEnd;
}

void Receiver::apply(Adapter& adapter, MsgHeader const& header) {
  try {
    adapter.handleAttrDeserialization(header.attributeId, {},
                                      static_cast<std::uint32_t>(in_.remaining()), nullptr);
  } catch (NameInUseException const&) {
    // A reactor has filled the key that was cleared for the peer's member, whose identifier is
    // still unread. The two writes have crossed, and the local one stands.
    if (header.secondWord != MsgHeader::memberAdd || in_.remaining() != sizeof(EntityId)) throw;
    in_.skipRest();
  }
}

void Receiver::takeCreation() {
  KoxType const* type = nullptr;
  {
    // The entity's own type comes first. A base type will do when that one is unknown here.
    ConnectionInSizeAnchor const section(&in_, nextSectionSize(Out::typeSection));
    String8 const first = in_.nextString();
    for (type = KoxType::typeNode(first); in_.remaining() > 0;) {
      String8 const base = in_.nextString();
      if (!type) type = KoxType::typeNode(base);
    }
    if (!type) throwMalformed("unknown type " + excerptToStrep(first.view()));
  }
  Ptr<Entity> entity;
  {
    ConnectionInSizeAnchor const section(&in_, nextSectionSize(Out::argumentSection));
    entity = type->newEntity(demuxer_.in(), replicaFlags_, Adapter::createdForTop, nullptr);
    requireAllRead(in_);
  }
  if (nextSectionSize(Out::idSection) != sizeof(EntityId)) throwMalformed("no identifier");
  EntityId const id = in_.nextEntityId();
  requireAllRead(in_);
  demuxer_.requireFreshPeerId(id);

  if (EntityId const unbound = in_.takeUnboundReference(); unbound != EntityId()) {
    reportUnknown(unbound);
    return reportUnknown(id);
  }
  if (demuxer_.isTurnedAway(id)) return;  // The answer to an earlier announcement still stands.
  if (id == comingRoot_) {
    entity = demuxer_.custody().standInFor(entity);
    demuxer_.custody().replicaIs(*entity);
  }
  entity->koxNboAttrLogSaIs(replicaFlags_, Adapter::createdForTop, demuxer_.out(), nullptr)
      ->doEntityIdIs(id, &demuxer_, true);
}

void Receiver::takeAcknowledgement() {
  if (!demuxer_.crossings().decides()) throwMalformed("the initiator sent an acknowledgement");
  std::uint64_t const changes = in_.nextU64();
  requireAllRead(in_);
  demuxer_.crossings().acknowledged(changes);
}

void Receiver::takePublish(EntityId id) {
  requireAllRead(in_);
  Adapter const* const adapter = demuxer_.reactor(id);
  if (!adapter || demuxer_.isOwn(id)) {
    demuxer_.requireFreshPeerId(id);
    comingRoot_ = id;
    return;
  }
  // A reference brought it here before it was published.
  Entity* const root = adapter->koxNotifierEntity();
  if (!root) return;
  demuxer_.custody().abandonCandidate(root->name());
  demuxer_.custody().replicaIs(*root);
}

void Receiver::takeUnknown(Adapter& adapter) {
  requireAllRead(in_);
  Ptr<Entity> const entity = adapter.koxNotifierEntity();
  Custody const& custody = demuxer_.custody();
  bool const isPublished = custody.isPublished(*entity);
  // Only the creation of a run or a node refers to another entity, which the peer may have let go
  // of meanwhile. A root of any other type, and one of the peer's, it knows.
  bool const mayBeUnknown = !entity->koxAttrLogType()->isBuiltFromNameAlone();
  if (custody.isReplica(*entity) || (isPublished && !mayBeUnknown)) {
    throwMalformed("the peer disowned a root");
  }
  // The peer says that of its own identifiers only once it has released them, and then this end
  // no longer binds them.
  if (!demuxer_.isOwn(adapter.entityId())) {
    throwMalformed("the peer asked about an identifier of its own that it has not released");
  }
  FlagSet const flags(adapter.kox_bitSet().value() & Flag::hostBits);
  demuxer_.announcer().forget(adapter);
  // Under a new identifier, and with whatever it refers to announced anew.
  if (isPublished) demuxer_.announcer().publish(*entity, flags);
}

void Receiver::takeMarker(Adapter& adapter) {
  AttributeId const attribute = in_.nextS32();
  std::uint32_t const type = in_.nextU32();
  std::uint32_t const number = in_.nextU32();
  requireAllRead(in_);
  if (type > Adapter::attrTransactionEnd) throwMalformed("unknown kind of marker");
  adapter.requirePeerMayWrite(attribute);  // A begin and an end marker empty a collection.
  adapter.handleAttrTransaction(attribute, static_cast<Adapter::AttrTransactionType>(type), number);
}

void Receiver::takeResend(Adapter& adapter) {
  AttributeId const attribute = in_.nextS32();
  // Stream mode is exempt from the read-only test, so it is given nothing that has an effect.
  if (attribute == Message::syncMode) throwMalformed("only an attribute can be sent again");
  adapter.handleAttrDeserialization(attribute, {}, static_cast<std::uint32_t>(in_.remaining()),
                                    demuxer_.in());
  in_.takeUnboundReference();
  in_.skipRest();
}

std::uint32_t Receiver::nextSectionSize(Out::PayloadSection section) {
  if (in_.nextU8() != section) throwMalformed("a creation message has its sections out of order");
  return in_.nextU32();
}

void Receiver::reportUnknown(EntityId id) { demuxer_.reportUnknown(id); }

// The announcement at the cursor was not applied. The peer must not think that it was.
void Receiver::reportUnknownMember() {
  in_.require(sizeof(EntityId));
  in_.cursorIs(in_.end() - sizeof(EntityId));
  EntityId const member = in_.nextEntityId();
  if (!demuxer_.reactor(member)) reportUnknown(member);
}

}  // namespace Kox::NboAttrLog
