/*
 * Carries bytes both ways between two hosts' links and answers questions about what is still on
 * its way. Bytes go from a link's `outgoing` through `send` into that end's `inFlight`, and
 * through `deliver` into the other end's link. Marker scanners read the stream when it is written
 * and again when it is delivered, so the gap between the two shows which transfers and settlements
 * are under way. `connect` has to come before bytes move, and `close` discards what was not
 * delivered.
 */
#include "tests/simulation/connection.h"

#include <algorithm>
#include <sstream>

#include "kox/attrlog/anatomy.h"
#include "kox/attrlog/demuxer_manager.h"
#include "kox/core/scope_guard.h"
#include "tests/simulation/oracle.h"

namespace Simulation {
namespace {

using Kox::Flag;
using Kox::NboAttrLog::Link;
using Adapter = Kox::Entity::KoxNboAttrLogSa;

constexpr std::size_t smallestBuffer = std::size_t{64} * 1024;
constexpr std::size_t everything = std::size_t{1} << 30;

// Returns what the manager's iterator yields last, or null if there is nothing. `open` takes that
// for the demuxer of the link it has just made, so no other link may be made in between.
Kox::NboAttrLog::Demuxer* newestDemuxer() {
  Kox::NboAttrLog::Demuxer* newest = nullptr;
  for (auto it = Kox::globalNboAttrLogDemuxerManager().nboDemuxerIterator(); it; ++it) {
    newest = it.operator->();
  }
  return newest;
}

// Tells the oracle that a link is at work, until the scope ends.
auto linkWork(Oracle& oracle) {
  oracle.linkWorkIs(true);
  return Kox::ScopeGuard([&oracle] { oracle.linkWorkIs(false); });
}

// Reads the bytes as one big-endian number: 01 02 gives 1 << 8 | 2, which is 258.
std::uint64_t numberIn(std::span<std::byte const> bytes) {
  std::uint64_t number = 0;
  for (std::byte const byte : bytes) number = number << 8 | std::to_integer<unsigned>(byte);
  return number;
}

}  // namespace

Connection::Connection(Host& first, Positions firstPublishes, Host& second,
                       Positions secondPublishes, bool isOneWay)
    : world_(first.world()),
      oracle_(first.oracle()),
      ends_{End{first, std::move(firstPublishes)}, End{second, std::move(secondPublishes)}},
      isOneWay_(isOneWay) {}

void Connection::publishAlso(std::size_t end, std::size_t position) {
  ends_[end].publishes.push_back(position);
  if (ends_[end].link) ends_[end].unpublished.push_back(position);
}

void Connection::withdraw(std::size_t position) {
  for (End& end : ends_) {
    std::erase(end.publishes, position);
    std::erase(end.unpublished, position);
  }
}

void Connection::connect() {
  oracle_.connecting(*this);
  auto const working = linkWork(oracle_);
  bool const firstInitiates = world_.random.percent(50);
  bool const guards = isOneWay_ && world_.random.percent(50);
  open(ends_[0], firstInitiates, guards);
  open(ends_[1], !firstInitiates, guards);
  oracle_.connected(*this);
}

void Connection::open(End& end, bool initiates, bool guards) {
  Kox::NboAttrLog::LinkOptions options;
  if (world_.random.percent(85)) options.bufferBytes = smallestBuffer;
  // The replicas' options copy these flags before a guard is set, so the outbound guard goes to
  // `replicaFlags` alone and the inbound one to `end.flags`, which accompany published roots.
  end.flags = world_.random.percent(world_.deferPercent) ? Flag::alwaysDefer : 0;
  options.replicaFlags = end.flags;
  options.replicaFlags.set(Flag::readOnlyOutbound, guards);
  end.flags.set(Flag::readOnlyInbound, guards);
  world_.trace(end.host.name(), " connects to ", peerOf(end).host.name(), " with flags ",
               end.flags.value());

  end.initiates = initiates;
  end.link.emplace(initiates ? Link::End::initiator : Link::End::acceptor, options);
  // A new link starts a new stream, so what was noted about the old one must go, or old
  // settlements would be matched with new ones.
  end.writtenMarkers = end.deliveredMarkers = MarkerScanner();
  end.scannedAhead = 0;
  end.arriving.clear();
  end.settlements.clear();
  end.reachWhileUnscanned.clear();
  end.demuxer = newestDemuxer();
  end.bufferBytes = options.bufferBytes;
  for (std::size_t const position : peerOf(end).publishes) {
    if (Ptr<Entity> const copy = end.host.roots()[position]) end.link->adopt(copy);
  }
  end.unpublished = end.publishes;
  publishWhatHasArrived(end);
}

void Connection::publishWhatHasArrived(End& end) {
  // The predicate publishes as it goes: a position whose root exists is published and struck off,
  // while one that is still null waits for the next `send`.
  std::erase_if(end.unpublished, [&](std::size_t position) {
    Ptr<Entity> const root = end.host.roots()[position];
    if (root) end.link->publish(root, end.flags);
    return static_cast<bool>(root);
  });
}

void Connection::cut() {
  for (End& end : ends_) {
    if (world_.random.percent(50)) send(end, everything);
    // The 1 makes the bound inclusive: with 100 bytes in flight and 40 delivered, the draw is from
    // 0 to 60, so nothing or everything may arrive.
    deliver(end, world_.random.below(end.inFlight.size() - end.delivered + 1));
  }
}

void Connection::close() {
  oracle_.unbinding();
  std::size_t const first = world_.random.below(2);
  for (End* const end : {&ends_[first], &ends_[1 - first]}) {
    world_.trace(end->host.name(), " closes its link to ", peerOf(*end).host.name());
    end->isAborted = true;  // A reactor must not reach the link while it is being destroyed.
    auto const working = linkWork(oracle_);
    // `closingIs` returns the former value, which the guard puts back, so a closing inside another
    // one does not erase it.
    Kox::ScopeGuard const closed(
        [this, before = oracle_.closingIs(&end->host)] { oracle_.closingIs(before); });
    end->link.reset();
    end->isAborted = false;
    end->inFlight.clear();
    end->delivered = end->traced = 0;
  }
}

void Connection::abort(Host const& host) {
  for (End& end : ends_) {
    // The exchange comes last, so it marks an end just when that end is the host's and has a link,
    // and a second call does nothing.
    if (&end.host != &host || !end.link || std::exchange(end.isAborted, true)) continue;
    world_.trace(host.name(), " aborts its link to ", peerOf(end).host.name());
    auto const working = linkWork(oracle_);
    Kox::ScopeGuard const closed(
        [this, before = oracle_.closingIs(&host)] { oracle_.closingIs(before); });
    // The link is closed but not destroyed, so `idle` can still ask it until `close` resets it.
    end.link->close();
  }
}

void Connection::stir() {
  Random& random = world_.random;
  End& end = ends_[random.percent(isOneWay_ ? 85 : world_.forwardPercent) ? 0 : 1];
  if (end.stalledSteps > 0) {
    --end.stalledSteps;
  } else if (random.percent(3)) {
    end.stalledSteps = random.between(3, 30);
  } else {
    if (random.percent(80)) {
      random.percent(world_.tricklePercent) ? trickle(end) : void(send(end, anyAmount()));
    }
    if (random.percent(70)) deliver(end, anyAmount());
  }
}

// Makes one pass. What the first link writes in answer to the second's bytes stays behind, so
// reaching quiet may take several calls.
void Connection::flush() {
  for (End& end : ends_) {
    send(end, everything);
    deliver(end, everything);
  }
}

bool Connection::idle() const {
  return std::ranges::all_of(ends_, [](End const& end) { return end.link->idle(); });
}

std::pair<Ptr<Entity::KoxNboAttrLogSa>, Entity*> Connection::announced(std::size_t end,
                                                                       Entity& entity) const {
  End const& here = ends_[end];
  End const& there = ends_[1 - end];
  if (!here.link || !there.link || here.isAborted || there.isAborted) return {};
  Ptr<Entity::KoxNboAttrLogSa> adapter = here.demuxer->announcedAdapter(entity);
  if (!adapter) return {};
  Entity::KoxNboAttrLogSa const* const peer = there.demuxer->reactor(adapter->entityId());
  // An adapter with a null entity means that this link has announced the entity, but the other
  // knows none under that identifier.
  return {std::move(adapter), peer ? peer->koxNotifierEntity() : nullptr};
}

Connection::Counterpart Connection::counterpart(std::size_t end, Entity& entity) const {
  auto const [adapter, peer] = announced(end, entity);
  if (!peer) return {};
  return {peer, ends_[end].demuxer->isOwn(adapter->entityId())};
}

bool Connection::isLetGoByPeer(std::size_t end, Entity& entity) const {
  auto const [adapter, peer] = announced(end, entity);
  // For an identifier of this end's own, a missing peer may just mean that the announcement has
  // not arrived yet, so that case is left out.
  return adapter && !peer && !ends_[end].demuxer->isOwn(adapter->entityId());
}

bool Connection::isTransferring(std::size_t end, Entity& owner, Kox::AttributeId collection) const {
  End const& here = ends_[end];
  if (!here.link || here.isAborted) return false;
  if (awaitsAdoption(end, owner)) return true;
  Ptr<Adapter> const adapter = here.demuxer->announcedAdapter(owner);
  if (!adapter || here.demuxer->isOwn(adapter->entityId())) return false;
  if (here.arriving.contains({adapter->entityId().value(), collection})) return true;
  // A flow goes through the attributes in ascending order, and passes a collection in full unless
  // it sends only what changed.
  Adapter const* const peer = ends_[1 - end].demuxer->reactor(adapter->entityId());
  // With the flow at attribute 5, collection 7 is still to come and 5 is under way, while 3 has
  // been passed. Transfers already written and scanned show in `arriving` instead.
  Kox::NboAttrLog::FlowOut const* const flow = peer ? peer->flowOut() : nullptr;
  return flow && (flow->koxDataBits() & Kox::NboAttrLog::FlowOut::noFullPass) == 0 &&
         flow->attrId() <= collection;
}

std::optional<Connection::Unscanned> Connection::unscanned(std::size_t end, Entity& owner) const {
  End const& here = ends_[end];
  End const& there = ends_[1 - end];
  if (!here.link || here.isAborted || !there.link) return std::nullopt;
  Kox::NboAttrLog::Out const& out = *there.demuxer->out();
  Ptr<Adapter> const adapter = here.demuxer->announcedAdapter(owner);
  if (!adapter || here.demuxer->isOwn(adapter->entityId())) return std::nullopt;
  // With 900 unsent bytes, of which `outgoing` has offered 600, `scannedAhead` is 600 and 300
  // bytes remain unscanned.
  if (out.unsentBytes() <= there.scannedAhead) return std::nullopt;
  return Unscanned{adapter->entityId().value(), out.written()};
}

bool Connection::awaitsAdoption(std::size_t end, Entity& entity) const {
  End const& here = ends_[end];
  if (!here.link) return false;
  Ptr<Entity> top = &entity;
  for (Ptr<Entity> next = top; next; next = Kox::NboAttrLog::replicableParent(*next)) {
    if (here.demuxer->custody().awaits(*next)) return true;
    top = next;
  }
  // Out of the trees, only a reference leads to the entity, which the peer's transfer may drop.
  Entities const& roots = here.host.roots();
  bool const isMember = std::ranges::find(roots, top) != roots.end();
  return !isMember && std::ranges::any_of(roots, [&](Ptr<Entity> const& root) {
    return root && here.demuxer->custody().awaits(*root);
  });
}

Connection::Namer Connection::namer(std::size_t end, Entity& entity) const {
  Kox::NboAttrLog::Demuxer const* const demuxer = ends_[end].link ? ends_[end].demuxer : nullptr;
  Ptr<Entity::KoxNboAttrLogSa> const adapter =
      demuxer ? demuxer->announcedAdapter(entity) : nullptr;
  if (!adapter) return Namer::none;
  return demuxer->isOwn(adapter->entityId()) ? Namer::thisEnd : Namer::peer;
}

// Moves up to `limit` bytes into flight, but scans all that the link offers. Say 1000 bytes are
// offered and 300 were scanned before: 700 are scanned and `scannedAhead` becomes 1000. With a
// limit of 200, it then drops to 800, since the next offer begins after the bytes sent.
std::size_t Connection::send(End& end, std::size_t limit) {
  if (end.isAborted) return 0;
  auto const working = linkWork(oracle_);
  publishWhatHasArrived(end);
  std::span<std::byte const> bytes = end.link->outgoing();
  // A transfer is under way for the peer's host from the moment that it is written.
  auto const unscanned = bytes.subspan(std::min(bytes.size(), end.scannedAhead));
  for (MarkerScanner::Marker const& marker : end.writtenMarkers.feed(unscanned)) {
    if (marker.type == Adapter::attrTransactionBegin) {
      peerOf(end).arriving.emplace(marker.entity, marker.collection);
      oracle_.transferWritten(*this, &end == ends_.data() ? 0 : 1, marker);
    }
  }
  end.scannedAhead = std::max(bytes.size(), end.scannedAhead);
  // Compares the whole offer with what is unsent, so it has to come before the limit cuts `bytes`
  // short.
  noteSettlementsWritten(end, bytes.size() < end.demuxer->out()->unsentBytes());
  bytes = bytes.first(std::min(bytes.size(), limit));
  end.scannedAhead -= bytes.size();
  end.inFlight.insert(end.inFlight.end(), bytes.begin(), bytes.end());
  // A sample is enough to tell runs apart, and most of the bytes are filling.
  constexpr std::size_t sampled = 256;
  world_.digest = world_.digest * 31 + bytes.size();
  for (std::byte const byte : bytes.first(std::min(bytes.size(), sampled))) {
    world_.digest = world_.digest * 31 + std::to_integer<unsigned>(byte);
  }
  end.link->sent(bytes.size());
  if (!bytes.empty()) world_.trace(end.host.name(), " sends ", bytes.size(), " bytes");
  return bytes.size();
}

// A settlement speaks for what the host reached when its link wrote it, in a call of `outgoing`;
// by the time it is sent, the host may have reached much more.
void Connection::noteSettlementsWritten(End& end, bool leavesSomeUnscanned) {
  auto& snapshots = end.reachWhileUnscanned;
  // Suppose snapshots were taken at 1000 and 1500 and a settlement lies at 1200: the first is
  // dropped, and the second, whose call wrote it, speaks for it. With no snapshot left, the
  // present call wrote it. Positions have to ascend, since dropped snapshots do not come back.
  for (std::uint64_t const settledAt : end.writtenMarkers.settledAt()) {
    while (!snapshots.empty() && snapshots.front().first < settledAt) snapshots.pop_front();
    end.settlements.push_back(snapshots.empty() ? oracle_.reachOf(end.host, !end.initiates)
                                                : snapshots.front().second);
  }
  if (leavesSomeUnscanned && end.demuxer->isOpen()) {
    snapshots.emplace_back(end.demuxer->out()->written(),
                           oracle_.reachOf(end.host, !end.initiates));
  }
}

// Takes just enough from a full buffer for its flows to write a message or two, and so to stop
// again in the middle of a pass.
void Connection::trickle(End& end) {
  Kox::NboAttrLog::Out const& out = *end.demuxer->out();
  std::size_t const full = end.bufferBytes - out.maxMessageSize();
  // The maximum keeps the unsigned difference from wrapping. If `full` is 64000 and 64500 bytes
  // are unsent, the excess is 500 and the limit 500 to 599; below `full`, the limit is at most 99.
  std::size_t const excess = std::max(out.unsentBytes(), full) - full;
  send(end, excess + world_.random.below(100));
}

void Connection::deliver(End& from, std::size_t limit) {
  End& to = peerOf(from);
  if (to.isAborted) return;
  std::size_t const count = std::min(limit, from.inFlight.size() - from.delivered);
  if (world_.traces) traceMessages(from, from.delivered + count);
  auto const working = linkWork(oracle_);
  // This is a view into `inFlight`, so nothing may be sent from this end while the link receives
  // it.
  auto const bytes = std::span(from.inFlight).subspan(from.delivered, count);
  to.link->receive(bytes);
  std::size_t const settled = from.deliveredMarkers.settlements();
  // Fed after the link has received the bytes, so a reactor that runs during `receive` still sees
  // the transfer as arriving.
  for (MarkerScanner::Marker const& marker : from.deliveredMarkers.feed(bytes)) {
    if (marker.type != Adapter::attrTransactionBegin) {
      to.arriving.erase({marker.entity, marker.collection});
    }
  }
  // `send` scans bytes before it puts them in flight, so a settlement that arrives finds its entry
  // at the front.
  for (std::size_t next = settled; next < from.deliveredMarkers.settlements(); ++next) {
    oracle_.settlementArrived(from.settlements.front());
    from.settlements.pop_front();
  }
  from.delivered += count;
  // With traces on, the bytes stay until their last message is complete, since `traceMessages`
  // reads a message from its start even if it came in pieces.
  if (from.delivered == from.inFlight.size() && (!world_.traces || from.traced == from.delivered)) {
    from.inFlight.clear();
    from.delivered = from.traced = 0;
  }
  for (std::size_t const position : from.publishes) {
    if (Ptr<Entity> const copy = to.link->replica(rootNames[position])) {
      to.host.rootIs(position, copy);
    }
  }
}

// A line for each message that ends by then: its addressee, its number and how its payload ends.
void Connection::traceMessages(End& from, std::size_t upTo) {
  // A message takes 26 bytes of head, the payload size given in its first four bytes, and one byte
  // more: a payload of 10 makes 37. `traced` stays at the start of a partial message until a later
  // call finds it whole.
  constexpr std::size_t headSize = 26, shown = 48;
  for (;;) {
    auto const rest = std::span(from.inFlight).first(upTo).subspan(from.traced);
    if (rest.size() <= headSize) return;
    auto const size = static_cast<std::size_t>(numberIn(rest.first(4)));
    if (rest.size() <= headSize + size) return;
    std::ostringstream line;
    line << std::hex << numberIn(rest.subspan(4, 8)) << ' '
         << static_cast<std::int32_t>(numberIn(rest.subspan(12, 4))) << ':';
    for (std::size_t at = size - std::min(size, shown); at < size; ++at) {
      line << ((size - at) % 4 == 0 ? " " : "") << numberIn(rest.subspan(headSize + at, 1));
    }
    world_.trace("  ", from.host.name(), " > ", peerOf(from).host.name(), " ", line.str());
    from.traced += headSize + size + 1;
  }
}

std::size_t Connection::anyAmount() {
  // Adding 1 rules out 0: a bound of 30 gives 1 to 30. The bound 200 is listed twice, so it comes
  // up more often.
  return 1 + world_.random.below(world_.random.oneOf({30, 200, 200, 2000, 50'000, 500'000}));
}

}  // namespace Simulation
