#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "kox/attrlog/demuxer.h"
#include "kox/attrlog/link.h"
#include "tests/simulation/host.h"
#include "tests/simulation/markers.h"

namespace Simulation {

// Two hosts' links, and the unreliable network between them.
class Connection {
 public:
  using Positions = std::vector<std::size_t>;

  // Each host publishes the roots at those positions. With `isOneWay`, the second never writes, so
  // the links may be told to refuse it. The connection starts out down.
  Connection(Host& first, Positions firstPublishes, Host& second, Positions secondPublishes,
             bool isOneWay);

  Host& host(std::size_t end) const { return ends_[end].host; }
  // The positions of the roots that the host there publishes, and so the other adopts.
  Positions const& publishes(std::size_t end) const { return ends_[end].publishes; }
  bool isOneWay() const { return isOneWay_; }
  bool isUp() const { return ends_[0].link.has_value(); }
  // The end whose link initiated the latest connection: where writes cross, its host's prevail.
  std::size_t initiator() const { return ends_[0].initiates ? 0 : 1; }
  // That host publishes the root at that position too, as soon as it has one.
  void publishAlso(std::size_t end, std::size_t position);
  // Neither host publishes the root at that position any more.
  void withdraw(std::size_t position);
  // While it is down: each host will publish what the other did.
  void swapPublishers() { ends_[0].publishes.swap(ends_[1].publishes); }

  // New links. Each host adopts the copies that it has.
  void connect();
  // Delivers the bytes in flight up to a random one. The rest are lost if `close` follows.
  void cut();
  void close();
  // Closes that host's link alone, if it has one here. `close` must follow.
  void abort(Host const&);
  bool isAborted() const { return ends_[0].isAborted || ends_[1].isAborted; }

  // Moves a random number of bytes one step of the way, unless that direction is stalled.
  void stir();
  // Moves all the bytes that there are.
  void flush();
  bool idle() const;
  // Which end allotted the identifier under which that end's link has announced the entity.
  enum class Namer { none, thisEnd, peer };
  Namer namer(std::size_t end, Entity&) const;
  // The entity that the other end's link knows under the identifier by which that end's link has
  // announced this one, and whether that end allotted it. Null while either link is down.
  struct Counterpart {
    Entity* entity = nullptr;
    bool isNamedHere = false;
  };
  Counterpart counterpart(std::size_t end, Entity&) const;
  // Whether the other end allotted the identifier under which that end's link has announced the
  // entity, and binds it no more: its release is on its way.
  bool isLetGoByPeer(std::size_t end, Entity&) const;
  // Whether a full transfer from the peer may still take away what that end's host adds to the
  // owner's collection: the peer owes one, or has begun to send one that has not ended here, or
  // the owner is in an adopted tree that the peer has yet to announce, or out of the trees while
  // the peer has yet to announce one of them.
  bool isTransferring(std::size_t end, Entity& owner, Kox::AttributeId collection) const;
  // Whether the peer has yet to announce an adopted tree that the entity is in, or any adopted tree
  // while the entity is out of the trees: its transfer may bind the entity, or drop the way to it.
  bool awaitsAdoption(std::size_t end, Entity&) const;
  // Where the peer's written bytes end, while some of them are not scanned yet, as a wrapped
  // buffer keeps them from `outgoing`: a full transfer of the owner's that they begin takes away
  // what that end's host adds to the collection now, though it shows only once they are scanned.
  // With the identifier under which that end's link knows the owner, which the peer named.
  struct Unscanned {
    std::uint64_t owner;
    std::uint64_t writtenUpTo;
  };
  std::optional<Unscanned> unscanned(std::size_t end, Entity& owner) const;
  // How many entities that end's link has an adapter for.
  std::size_t adapters(std::size_t end) const { return ends_[end].demuxer->reactorCount(); }

 private:
  struct End {
    Host& host;
    Positions publishes;
    Positions unpublished{};  // A relay has to wait for its own copy.
    Kox::FlagSet flags{};
    bool initiates = false;
    std::optional<Kox::NboAttrLog::Link> link{};
    Kox::NboAttrLog::Demuxer* demuxer = nullptr;  // Only ever read.
    std::size_t bufferBytes = 0;
    bool isAborted = false;
    unsigned stalledSteps = 0;
    std::vector<std::byte> inFlight{};  // From this end.
    // A flow may write a whole transfer into the buffer at once, which its host takes later.
    MarkerScanner writtenMarkers{};
    std::size_t scannedAhead = 0;  // Of the bytes that `outgoing` offers, those scanned already.
    MarkerScanner deliveredMarkers{};
    // The full transfers that the peer has begun to send here, and that have not ended here yet.
    std::set<std::pair<std::uint64_t, Kox::AttributeId>> arriving{};
    // What this end's host reached when its link wrote each settlement still on its way.
    std::deque<std::set<unsigned>> settlements{};
    // What the host reached at each call of `outgoing` that left written bytes unscanned, with
    // where the written bytes ended then: a settlement among them was written in that call.
    std::deque<std::pair<std::uint64_t, std::set<unsigned>>> reachWhileUnscanned{};
    std::size_t delivered = 0;
    std::size_t traced = 0;
  };

  End& peerOf(End const& end) { return ends_[&end == ends_.data() ? 1 : 0]; }
  // That end's adapter under the identifier by which its link has announced the entity, and what
  // the other end's link binds to that identifier. Null while either link is down.
  std::pair<Ptr<Entity::KoxNboAttrLogSa>, Entity*> announced(std::size_t end, Entity&) const;
  void open(End&, bool initiates, bool guards);
  void publishWhatHasArrived(End&);
  std::size_t send(End&, std::size_t limit);
  void noteSettlementsWritten(End&, bool leavesSomeUnscanned);
  void trickle(End&);
  void deliver(End& from, std::size_t limit);
  void traceMessages(End& from, std::size_t upTo);
  std::size_t anyAmount();

  World& world_;
  Oracle& oracle_;
  std::array<End, 2> ends_;
  bool const isOneWay_;
};

}  // namespace Simulation
