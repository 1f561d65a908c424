#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <set>
#include <thread>

#include "kox/attrlog/announcer.h"
#include "kox/attrlog/crossings.h"
#include "kox/attrlog/custody.h"
#include "kox/attrlog/flow_in.h"
#include "kox/attrlog/flow_scheduler.h"
#include "kox/attrlog/stream_adapter.h"

namespace Kox::NboAttrLog {

// One end of a connection. It holds the stream adapters by identifier, and all that they share.
class Demuxer : public PtrInterface {
 public:
  using Adapter = Entity::KoxNboAttrLogSa;

  // Each end allots identifiers from its own half of the numbers.
  enum class End { initiator, acceptor };
  // Before it is `connected`, an adapter that is made or changes its sync mode while it applies a
  // message reconciles its collections. A Link starts out connected.
  enum State : unsigned { connecting = 0, reconciling = 1, connected = 2, closed = 3 };

  // `out` needs a reverse log that has no demuxer yet; otherwise RangeException.
  Demuxer(End, Ptr<Out> out);
  ~Demuxer() override;

  Ptr<Out> const& out() const { return out_; }
  Ptr<In> const& in() const { return out_->reverseLog(); }
  FlowScheduler& scheduler() { return scheduler_; }
  Announcer& announcer() { return announcer_; }
  Custody& custody() { return custody_; }
  Crossings& crossings() { return crossings_; }

  State state() const { return state_; }
  void stateIs(State state) { state_ = state; }
  bool isOpen() const { return state_ != closed; }
  // Stops all output. It runs no reactor, so it is safe at any moment.
  void shutDown();
  // Also frees every adapter and flow, and lets go of all entities but the peer's roots.
  void close() noexcept;
  // Shuts down, and keeps the first failure for the host.
  void failureIs(std::exception_ptr const&);
  bool hasFailure() const { return failure_ != nullptr; }
  std::exception_ptr takeFailure() { return std::exchange(failure_, nullptr); }

  // Never the same twice.
  EntityId newEntityId();
  bool isAcceptor() const { return half_ != 0; }
  bool isOwn(EntityId) const;
  // Whether the peer has ever named an entity.
  bool knowsPeerEntities() const { return knowsPeerEntities_; }
  // The peer has announced an entity, whether or not this end took it.
  void peerHasNamed() { knowsPeerEntities_ = true; }
  // Refuses an identifier under which the peer cannot announce something new.
  void requireFreshPeerId(EntityId) const;

  // The adapter bound to an identifier, or null. It stays valid until it is unbound or retired, or
  // the demuxer closes.
  Adapter* reactor(EntityId const& id) const { return adapters_[id]; }
  std::uint32_t reactorCount() const { return adapters_.count(); }
  // Binds the adapter to its identifier, if that is unified. The entity is kept alive if the peer
  // named it.
  void reactorIs(Adapter&);
  // Unbinds an identifier and hands its adapter over, still watching its entity; or null.
  Ptr<Adapter> reactorDel(EntityId const&);
  // Unbinds the adapter, drops its flow and makes it stop watching.
  void retire(Adapter&);
  // The entity's adapter on this log if the peer knows its identifier, or null.
  Ptr<Adapter> announcedAdapter(Entity&) const;

  // Keeps a bound adapter's entity alive. Answers false if it is kept already.
  bool keep(Adapter&);
  void stopKeeping(EntityId);

  // What to do with the peer's announcement of a member of that collection, whose key now holds
  // `present` (which may be null). An identifier that no honest peer would send is refused.
  enum class Admission {
    admitted,
    overtaken,  // By a removal or a death here.
    unknown,    // The peer has been or is about to be asked about it, and will announce it anew.
  };
  Admission admitsMember(Entity const* present, AttributeId collection, EntityId);
  // This end has answered unknown for the identifier. One that the peer may allot stays unbound
  // until its release, since the peer is going to name that entity anew; the peer's use of any
  // other is still refused.
  void turnAway(EntityId);
  bool isTurnedAway(EntityId id) const { return turnedAway_.contains(id); }
  // This end has not taken the peer's announcement of a member under that identifier: the acceptor
  // declined it, or the initiator skipped it as crossing a change of its own. One that is not bound
  // here stays so, and what follows for it is skipped. Should the peer announce the member again,
  // it has sent what the member holds already, so the announcement is answered unknown.
  void noteDeclined(EntityId);
  bool isDeclined(EntityId id) const { return declined_.contains(id); }
  // The peer will not use this identifier again.
  void noteReleased(EntityId id) {
    turnedAway_.erase(id);
    declined_.erase(id);
  }
  // With `refuse`, raises NameInUseException when `member` is bound to another identifier: the key
  // stands for a new entity now. A member with no identifier is an adopted one, and stays.
  void checkEphemeralEntityDeletion(Entity* member, EntityId const&, bool refuse) const;

  // Gives the adapter a flow, unless it has one or the log is closed.
  void createFlowOut(Ptr<Adapter> const&, ConnectDesc const&, bool dirtyKeysOnly,
                     AttributeId resumeId);

  Ptr<FlowIn> flowIn(EntityId const& id) const { return flowsIn_[id]; }
  Ptr<FlowIn> flowInIs(EntityId const&);
  Ptr<FlowIn> flowInDel(EntityId const& id) { return flowsIn_.deleteMember(id); }
  bool isArriving(EntityId id, AttributeId attribute) const {
    FlowIn const* const flow = flowsIn_[id];
    return flow && flow->isArriving(attribute);
  }

  // Asks the peer to name the entity anew and send all of it, and turns the identifier away.
  void reportUnknown(EntityId);
  // Unknowns and resends, which the peer answers: a settlement that counts all of them settles.
  void noteRequestWritten() { ++requestsWritten_; }
  std::uint32_t requestsWritten() const { return requestsWritten_; }

  // How many enumeration numbers have arrived that this end has no word for.
  std::uint32_t unknownEnums() const { return unknownEnums_; }
  void unknownEnumsInc(std::uint32_t count) { unknownEnums_ += count; }

  // The thread that made the demuxer, or that last called `claimForThisThread`.
  std::thread::id thread() const { return thread_.load(std::memory_order_relaxed); }
  void claimForThisThread() {
    thread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }

 private:
  Ptr<Out> const out_;
  std::uint64_t const half_;
  std::uint64_t lastSerial_ = 0;
  State state_ = connected;
  bool knowsPeerEntities_ = false;
  std::uint32_t unknownEnums_ = 0;
  std::uint32_t requestsWritten_ = 0;
  std::exception_ptr failure_;
  std::atomic<std::thread::id> thread_{std::this_thread::get_id()};
  FlowScheduler scheduler_;
  Announcer announcer_{*this};
  Custody custody_{*this};
  Crossings crossings_;
  HashMap<Adapter, EntityId, Adapter> adapters_;
  HashMap<FlowIn, EntityId, FlowIn> flowsIn_;
  // The peer's identifiers that this end has answered unknown for. Until the peer has heard of
  // that, it may announce them again in a form that could be applied, and would then think of two
  // entities as one.
  std::set<EntityId> turnedAway_;
  std::set<EntityId> declined_;
};

}  // namespace Kox::NboAttrLog
