#include "tests/simulation/scenario.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <unordered_set>

#include "kox/attrlog/attr_log_type.h"
#include "tests/simulation/changes.h"
#include "tests/support/links.h"

namespace Simulation {
namespace {

void requireNoGarbage(Host const& host) {
  Entities const garbage = host.garbage();
  if (garbage.empty()) return;
  std::string labels;
  for (Ptr<Entity> const& entity : garbage) labels += " " + host.label(entity);
  require(false, "left alive:" + labels);
}

}  // namespace

Scenario::Scenario(World& world, Topology topology)
    : world_(world), random_(world.random), topology_(topology) {
  Connection::Positions const catalogue{lab, settings};
  Host& a = hosts_.emplace_back(world, oracle_, "A");
  Host& b = hosts_.emplace_back(world, oracle_, "B");
  a.rootIs(lab, Zorva::dirFactory(rootNames[lab]));
  a.rootIs(settings, Zorva::configFactory(rootNames[settings]));
  a.writesIs(Writes::everything);

  auto const feed = [&](Host& from, Host& to, bool isOneWay) {
    connections_.emplace_back(from, catalogue, to, Connection::Positions(), isOneWay);
  };
  switch (topology) {
    case Topology::fanOut:
      feed(a, hosts_.emplace_back(world, oracle_, "C"), true);
      feed(a, hosts_.emplace_back(world, oracle_, "D"), true);
      [[fallthrough]];
    case Topology::pair:
      feed(a, b, true);
      break;
    case Topology::relay:
      feed(a, b, true);
      feed(b, hosts_.emplace_back(world, oracle_, "C"), true);
      break;
    case Topology::twoTrees:
      b.rootIs(annex, Zorva::dirFactory(rootNames[annex]));
      a.writesIs(Writes::ownEntities);
      b.writesIs(Writes::ownEntities);
      connections_.emplace_back(a, catalogue, b, Connection::Positions{annex}, false);
      break;
    case Topology::crossing:
      b.writesIs(Writes::everything);
      [[fallthrough]];
    case Topology::turns:
      feed(a, b, false);
      break;
  }
}

void Scenario::run() {
  for (unsigned count = random_.below(world_.steps / 4); count > 0; --count) act(hosts_[0]);
  for (Connection& connection : connections_) connection.connect();
  if (topology_ == Topology::turns && random_.percent(60)) quietPoint();
  unsigned const stepsPerQuietPoint = random_.oneOf({10, 50, 200});
  for (unsigned count = 0; count < world_.steps; ++count) {
    random_.below(stepsPerQuietPoint) == 0 ? quietPoint() : step();
  }
  quietPoint();
  // The links close in the middle of things.
  for (unsigned count = random_.below(20); count > 0; --count) step();
  finish();
}

void Scenario::step() {
  Connection& connection = connections_[random_.below(connections_.size())];
  for (Host& host : hosts_) {
    host.reactionsIs(3);
    host.mishapIs([&connection, &host] { connection.abort(host); });
  }

  if (random_.percent(world_.changePercent)) {
    bool const bothWrite = topology_ == Topology::twoTrees || topology_ == Topology::crossing;
    act(hosts_[bothWrite ? random_.below(2) : writer_]);
  } else if (world_.readersMeddle && random_.percent(10)) {
    connection.host(1).hold(connection.host(1).anyEntity());
  } else if (!connection.isUp()) {
    if (random_.percent(30)) reconnect(connection);
  } else if (random_.below(1000) < world_.dropsPerThousand) {
    connection.cut();
    connection.close();
  } else {
    connection.stir();
  }

  for (Host& host : hosts_) host.mishapIs(nullptr);
  if (connection.isAborted()) connection.close();
  for (Host const& host : hosts_) host.checkReactions();
}

void Scenario::act(Host& host) {
  bool const bothWrite = topology_ == Topology::twoTrees || topology_ == Topology::crossing;
  unsigned const choice = random_.below(100);
  if (choice < 6) return host.hold(random_.percent(70) ? host.anyEntity() : nullptr);
  if (choice < 8) return void(host.collectGarbage());
  if (choice == 8 && bothWrite) return publishRunOfPeersScript(host);
  makeChange(host, host.anyEntity());
}

// The host publishes a run whose creation refers to its copy of one of the peer's scripts, and
// before those bytes arrive, the peer's host removes that script and lets go of it.
void Scenario::publishRunOfPeersScript(Host& host) {
  Connection& connection = connections_.front();
  if (!connection.isUp() || trialPublisher_) return;
  std::size_t const end = &connection.host(0) == &host ? 0 : 1;
  Host& peer = connection.host(1 - end);
  Entities peersTrees;
  for (std::size_t const position : connection.publishes(1 - end)) {
    peersTrees.push_back(host.roots()[position]);
  }
  Support::Survey const survey(peersTrees);
  for (Ptr<Entity> const& entity : survey.entities()) {
    auto const copy = Kox::dynamicCast<Zorva::Script>(entity);
    // Only a copy of the peer's own: a tree may hold this host's entities too.
    bool const isPeers = copy && connection.namer(end, *copy) == Connection::Namer::peer;
    Entity* const script = isPeers ? connection.counterpart(end, *copy).entity : nullptr;
    auto const owner = script ? Kox::dynamicCast<Zorva::Dir>(script->parent()) : nullptr;
    if (!owner) continue;

    world_.trace(host.name(), " publishes a run of ", host.label(copy), ", which ", peer.name(),
                 " removes");
    host.rootIs(trial, Kox::make<Zorva::Test::Run>(1U, copy));
    connection.publishAlso(end, trial);
    trialPublisher_ = &host;
    Kox::Name const name = script->name();
    peer.changeNotingRemovals(*owner, [&] { owner->testDel(name); });
    peer.letGo(*script);
    return;
  }
}

void Scenario::reconnect(Connection& connection) {
  // A run cannot be adopted. The one that a host published is let go of at both ends.
  if (trialPublisher_) {
    connection.withdraw(trial);
    for (Host& host : hosts_) host.rootIs(trial, nullptr);
  }
  if (topology_ == Topology::turns && writer_ != publisher_) {
    // Either the writer's tree prevails, or it loses its turn and what it has not sent.
    if (random_.percent(50)) {
      connection.swapPublishers();
      publisher_ = writer_;
    } else {
      handOver();
    }
  }

  Host& second = connection.host(1);
  if (topology_ == Topology::twoTrees) {
    // A copy that its own tree refers to becomes this host's: the next link will name it here.
    Host& first = connection.host(0);
    Ptr<Entity> const firstsTrial = trialPublisher_ == &first ? first.roots()[trial] : nullptr;
    Ptr<Entity> const secondsTrial = trialPublisher_ == &second ? second.roots()[trial] : nullptr;
    first.answerForAllBut({first.roots()[annex], secondsTrial ? first.roots()[trial] : nullptr});
    second.answerForAllBut({second.roots()[lab], second.roots()[settings],
                            firstsTrial ? second.roots()[trial] : nullptr});
  } else if (topology_ == Topology::turns || topology_ == Topology::crossing) {
    for (Host& host : hosts_) host.answerForAllBut(host.roots());
  } else if (world_.readersMeddle) {
    changeWhileAway(second);
  }
  connection.connect();
}

void Scenario::changeWhileAway(Host& replica) {
  replica.writesIs(Writes::everything);
  for (unsigned count = random_.below(10); count > 0; --count) act(replica);
  replica.writesIs(Writes::nothing);
  replica.answerForAllBut(replica.roots());
}

void Scenario::quietPoint() {
  world_.trace("== quiet point");
  for (Connection& connection : connections_) {
    if (!connection.isUp()) reconnect(connection);
  }
  settle();
  requireSettled();
  oracle_.requireNothingLost();

  // Where both hosts write, the trees are equal too: where their writes crossed, both ends kept
  // the initiator's.
  requireEqualTrees();

  if (random_.percent(50)) {
    collectGarbage();
    requireEqualTrees();
    requireNothingLingers();
    oracle_.requireNothingLost();
  }
  if (topology_ == Topology::turns && random_.percent(70)) handOver();
}

// Stops as soon as every link is idle, as a host may: then nothing is on its way, and nothing owed.
void Scenario::settle() {
  constexpr int maxRounds = 5000;
  for (int round = 0; round < maxRounds; ++round) {
    bool busy = false;
    for (Connection& connection : connections_) {
      while (random_.percent(60)) connection.stir();
    }
    for (Connection& connection : connections_) connection.flush();
    for (Connection const& connection : connections_) busy |= !connection.idle();
    for (Host const& host : hosts_) host.checkReactions();
    if (!busy) return;
  }
  require(false, "the links do not become idle");
}

void Scenario::requireEqualTrees() {
  for (Connection const& connection : connections_) {
    Host const& first = connection.host(0);
    Host const& second = connection.host(1);
    std::string const difference = Support::difference(first.roots(), second.roots());
    require(difference.empty(),
            second.name() + " differs from " + first.name() + ": " + difference);
  }
}

// Each end has heard from its peer that nothing more is on its way. So no link keeps alive an
// entity that it named, that its peer has dropped and that its host no longer holds. A link that
// knows it as the copy of another host's entity may keep it for as long as that lives.
//
// A member of an adopted tree that its host took out before the peer's transfer reached it is
// kept by the link a while longer: until this end settles, or more of the peer's bytes arrive,
// when its cycles are broken. That is no debt to the peer, and is left out.
//
// A copy that a link keeps of the peer's entity holds here what that entity holds there, though no
// change that its host saw may have led the host to the copy.
void Scenario::requireSettled() {
  using Namer = Connection::Namer;
  for (Host const& host : hosts_) {
    std::unordered_set<Entity const*> heldByCopies;
    for (Connection const& connection : connections_) {
      for (std::size_t const end : {0, 1}) {
        if (&connection.host(end) != &host || !connection.isUp()) continue;
        for (Entity* const original : connection.host(1 - end).census()) {
          if (connection.namer(1 - end, *original) != Namer::thisEnd) continue;
          Entity* const copy = connection.counterpart(1 - end, *original).entity;
          if (!copy) continue;
          Entities held;
          copy->koxAttrLogType()->appendMembers(*copy, held);
          copy->koxAttrLogType()->appendReferences(*copy, held);
          for (Ptr<Entity> const& entity : held) heldByCopies.insert(entity.ptr());
        }
      }
    }
    std::string labels;
    for (Ptr<Entity> const& entity : host.unheld()) {
      if (host.removedHere(*entity) || heldByCopies.contains(entity.ptr())) continue;
      std::set<Namer> namers;
      for (Connection const& connection : connections_) {
        for (std::size_t const end : {0, 1}) {
          if (&connection.host(end) != &host) continue;
          namers.insert(connection.namer(end, *entity));
        }
      }
      if (namers.contains(Namer::thisEnd) && !namers.contains(Namer::peer)) {
        labels += " " + host.label(entity);
      }
    }
    require(labels.empty(), host.name() + " keeps what its peers have dropped:" + labels);
  }
}

// A copy that no link binds any more is its host's own: a link that let go of it while the host's
// tree led to it left it whole, and nobody else will break its cycles.
bool Scenario::isCopyBound(Host const& host, Entity& entity) const {
  return std::ranges::any_of(connections_, [&](Connection const& connection) {
    return std::ranges::any_of(std::array<std::size_t, 2>{0, 1}, [&](std::size_t end) {
      return &connection.host(end) == &host &&
             connection.namer(end, entity) == Connection::Namer::peer;
    });
  });
}

// What a host takes apart may die only as its peers' releases arrive, and so leave more garbage to
// the hosts that collected before. A round in which nothing died after the first host collected is
// the last.
void Scenario::collectGarbage() {
  world_.trace("== collecting");
  for (Host& host : hosts_) host.reactionsIs(0);
  for (Host& host : hosts_) host.dropHandles();
  auto const deaths = [this] {
    std::size_t count = 0;
    for (Host const& host : hosts_) count += host.deaths();
    return count;
  };
  for (bool progress = true; progress;) {
    progress = false;
    std::optional<std::size_t> afterFirst;
    for (Host& host : hosts_) {
      settle();
      progress |= host.collectGarbage([&](Entity& entity) { return !isCopyBound(host, entity); });
      if (!afterFirst) afterFirst = deaths();
    }
    if (progress) continue;
    settle();
    progress = deaths() != *afterFirst;
  }
}

// The writers keep nothing outside the trees now, so nobody else may.
void Scenario::requireNothingLingers() {
  for (Host const& host : hosts_) requireNoGarbage(host);
  // A copy that nothing ever referred to is in no census.
  std::size_t const entities = Support::Survey(hosts_[0].roots()).entities().size();
  for (Connection const& connection : connections_) {
    require(connection.adapters(0) == entities && connection.adapters(1) == entities,
            "a link does not have exactly one adapter per entity");
  }
}

void Scenario::handOver() {
  hosts_[writer_].writesIs(Writes::nothing);
  hosts_[writer_].answerForAllBut(hosts_[writer_].roots());
  writer_ = 1 - writer_;
  hosts_[writer_].writesIs(Writes::everything);
  world_.trace("== ", hosts_[writer_].name(), " writes");
}

void Scenario::finish() {
  world_.trace("== the end");
  for (Host& host : hosts_) host.reactionsIs(0);
  // A relay stops serving first.
  for (; !connections_.empty(); connections_.pop_back()) {
    Connection& connection = connections_.back();
    if (!connection.isUp()) continue;
    Host& second = connection.host(1);
    connection.cut();
    bool const leavesItToTheLink = connection.isOneWay() && !world_.readersMeddle;
    if (leavesItToTheLink) second.dropRoots();
    connection.close();
    if (leavesItToTheLink) requireNoGarbage(second);
  }
  for (Host& host : hosts_) {
    host.dropHandles();
    host.dropRoots();
    host.writesIs(Writes::everything);
    host.collectGarbage();
    requireNoGarbage(host);
  }
}

}  // namespace Simulation
