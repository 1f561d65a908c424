/*
 * Binds identifiers to the adapters of entities for one end of a log pair, and decides whether a
 * member that the peer names is taken in. Each end allots from its own half of the identifiers, so
 * neither needs to ask the other. Binding a peer's identifier also keeps its entity alive, and
 * retiring the adapter undoes both. A failure only stops the log, while closing retires every
 * adapter before the entities in custody are let go.
 */
#include "kox/attrlog/demuxer.h"

#include "kox/attrlog/anatomy.h"
#include "kox/attrlog/demuxer_manager.h"
#include "kox/core/strep.h"

namespace Kox::NboAttrLog {
namespace {

// An identifier is this bit, a serial number from 1 on, and the unified bit.
constexpr std::uint64_t acceptorsHalf = std::uint64_t{1} << 63;

std::uint64_t serialOf(EntityId id) {
  return (id.value() & ~acceptorsHalf) >> EntityId::unifiedBitCount;
}

[[noreturn]] void refuseId(EntityId id, char const* reason) {
  throwMalformed(format("identifier %#llx %s", id.value(), reason));
}

}  // namespace

Demuxer::Demuxer(End end, Ptr<Out> out)
    : out_(ValidPtr(std::move(out))),
      half_(end == End::acceptor ? acceptorsHalf : 0),
      crossings_(*out_, end == End::initiator) {
  if (!in() || in()->demuxer()) throwRangeException("a demuxer needs a reverse log of its own");
  globalNboAttrLogDemuxerManager().add(*this);
  in()->demuxer_ = this;
}

Demuxer::~Demuxer() {
  globalNboAttrLogDemuxerManager().remove(*this);
  wordBitsIs(dyingBit, true);
  close();
  // Replicated roots outlast close(), and are let go of only here.
  letGo(custody_.surrenderReplicas());
  in()->demuxer_ = nullptr;
}

void Demuxer::shutDown() {
  state_ = closed;
  out_->readyIs(false);
}

void Demuxer::close() noexcept {
  shutDown();
  // No entity may die, and so no reactor may run, before every adapter is gone.
  Entities copies;
  Entities lingering;
  while (Adapter* const adapter = adapters_.first()) {
    // Retiring clears kept_, which may be the last hold on the entity, so the hold is copied out
    // first.
    if (adapter->kept_) (isOwn(adapter->id_) ? lingering : copies).push_back(adapter->kept_);
    retire(*adapter);
  }
  flowsIn_.emptyAllBucketsG();
  turnedAway_.clear();
  declined_.clear();
  crossings_.clear();

  lingering.clear();
  announcer_.close();
  for (Ptr<Entity>& entity : custody_.surrender()) copies.push_back(std::move(entity));
  letGo(std::move(copies));
}

void Demuxer::failureIs(std::exception_ptr const& failure) {
  // Only the first failure is recorded, since shutDown() ends the open state that is tested here.
  if (!isOpen() || !failure) return;
  failure_ = failure;
  shutDown();
}

EntityId Demuxer::newEntityId() {
  // The increment comes first and the shift binds tighter than the bitwise or, so serials start at
  // 1 and 0 stays free to be refused in a peer's identifier.
  return EntityId(half_ | ++lastSerial_ << EntityId::unifiedBitCount | EntityId::unifiedBit);
}

bool Demuxer::isOwn(EntityId id) const {
  return id.isUnified() && (id.value() & acceptorsHalf) == half_;
}

void Demuxer::requireFreshPeerId(EntityId id) const {
  if (!id.isUnified() || serialOf(id) == 0) refuseId(id, "cannot name an entity");
  if (isOwn(id)) refuseId(id, "is not the peer's to allot");
  if (reactor(id)) refuseId(id, "is in use");
}

void Demuxer::reactorIs(Adapter& adapter) {
  EntityId const id = adapter.id_;
  Adapter* const bound = reactor(id);
  if (!id.isUnified() || bound == &adapter) return;
  // An identifier names one adapter at a time: the older one loses its flow and its hold before
  // the new one takes its place.
  if (bound) retire(*bound);
  adapters_.newMember(&adapter);

  Entity* const entity = adapter.koxNotifierEntity();
  // An adopted member stays in custody under an identifier of this end: no release will come.
  if (!entity || isOwn(id)) return;
  custody_.noteBound(*entity);
  knowsPeerEntities_ = true;
  entity->entityFlagIs(Entity::namedByPeer);
  keep(adapter);
}

Ptr<Demuxer::Adapter> Demuxer::reactorDel(EntityId const& id) {
  flowInDel(id);
  crossings_.forget(id);
  Ptr<Adapter> adapter = adapters_.deleteMember(id);
  if (adapter) adapter->kept_ = nullptr;
  return adapter;
}

void Demuxer::retire(Adapter& adapter) {
  Ptr<Adapter> const self(&adapter);
  adapter.flowDel();
  adapter.hasNotificationActiveIs(false);
  // Another adapter may have been bound under this identifier since, and must stay.
  if (reactor(adapter.id_) == &adapter) reactorDel(adapter.id_);
}

Ptr<Demuxer::Adapter> Demuxer::announcedAdapter(Entity& entity) const {
  Ptr<Adapter> adapter = entity.koxNboAttrLogSa(out_);
  return adapter && adapter->hasFlag(Flag::announced) ? adapter : nullptr;
}

// True only when the hold is new, so that custody lists the identifier just once for each hold.
bool Demuxer::keep(Adapter& adapter) {
  if (adapter.kept_ || reactor(adapter.id_) != &adapter) return false;
  adapter.kept_ = adapter.koxNotifierEntity();
  return true;
}

void Demuxer::stopKeeping(EntityId id) {
  if (Ptr<Adapter> const adapter = reactor(id)) adapter->kept_ = nullptr;
}

Demuxer::Admission Demuxer::admitsMember(Entity const* present, AttributeId collection,
                                         EntityId id) {
  Adapter const* const bound = reactor(id);
  if (!bound) {
    // An own serial up to the last one allotted was in use here once, so the peer's message
    // crossed its end. With lastSerial_ at 5, an unbound 4 is overtaken, while 6 falls through to
    // requireFreshPeerId() and is refused.
    bool const hasDiedHere = isOwn(id) && serialOf(id) > 0 && serialOf(id) <= lastSerial_;
    if (hasDiedHere) return Admission::overtaken;
    if (isTurnedAway(id)) return Admission::unknown;
    // The request goes out once: reportUnknown() moves the identifier to the turned-away ones,
    // which the test above answers without writing.
    if (isDeclined(id)) return reportUnknown(id), Admission::unknown;
    requireFreshPeerId(id);
  } else if (Entity const* const entity = bound->koxNotifierEntity(); entity != present) {
    // A removed member has no parent but still carries the attribute of the collection it left.
    bool const wasRemovedHere = entity && !entity->parent() && entity->parentAttrId() == collection;
    if (wasRemovedHere) return Admission::overtaken;
    refuseId(id, "is in use");
  }
  // A member's constructor arguments cannot be put right later.
  if (in()->unboundReference() == EntityId()) return Admission::admitted;
  if (!bound) turnAway(id);
  return Admission::unknown;
}

void Demuxer::turnAway(EntityId id) {
  if (id.isUnified() && !isOwn(id)) {
    turnedAway_.insert(id);
    declined_.erase(id);
  }
}

// An identifier of the peer's stays unbound until its release, since the answer makes the peer
// name that entity anew.
void Demuxer::reportUnknown(EntityId id) {
  if (id == logId) return;
  turnAway(id);
  noteRequestWritten();
  out_->write({id, Message::unknown});
}

void Demuxer::noteDeclined(EntityId id) {
  if (id.isUnified() && !isOwn(id) && !reactor(id)) declined_.insert(id);
}

void Demuxer::checkEphemeralEntityDeletion(Entity* member, EntityId const& id, bool refuse) const {
  Ptr<Adapter> const adapter = member ? member->koxNboAttrLogSa(out_) : nullptr;
  // A member without an adapter, or one still under the same identifier, passes even when
  // refusing.
  if (refuse && adapter && adapter->id_ != id) {
    throwNameInUseException("the key now stands for another entity");
  }
}

void Demuxer::createFlowOut(Ptr<Adapter> const& adapter, ConnectDesc const& description,
                            bool dirtyKeysOnly, AttributeId resumeId) {
  if (!isOpen() || adapter->flowOut()) return;
  adapter->flowIs(adapter->flowOutIs(out_, description, dirtyKeysOnly, resumeId));
  scheduler_.add(*adapter->flowOut());
}

// Returns the identifier's inbound flow, making it on first use.
Ptr<FlowIn> Demuxer::flowInIs(EntityId const& id) {
  if (!flowsIn_[id]) flowsIn_.newMember(make<FlowIn>(id));
  return flowsIn_[id];
}

}  // namespace Kox::NboAttrLog
