#include "tests/simulation/oracle.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <iterator>

#include "kox/attrlog/anatomy.h"
#include "zorva/model/dir.h"
#include "zorva/model/suite.h"
#include "zorva/model/test_run.h"

namespace Simulation {
namespace {

// A key as a short excerpt, its bytes outside printable ASCII escaped.
std::string shown(std::string_view text) {
  constexpr std::size_t shownBytes = 40;
  std::string words;
  for (char const letter : text.substr(0, shownBytes)) {
    auto const code = static_cast<unsigned char>(letter);
    if (code < 0x20 || code >= 0x7f || letter == '\\') {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02x", code);
      words += escaped.data();
    } else {
      words += letter;
    }
  }
  if (text.size() > shownBytes) words += "... (" + std::to_string(text.size()) + " bytes)";
  return words;
}

std::string listed(std::set<std::string> const& names) {
  std::string words;
  for (std::string const& name : names) {
    if (!words.empty()) words += name == *names.rbegin() ? " and " : ", ";
    words += name;
  }
  return words;
}

}  // namespace

std::string Oracle::describe(Fact const& fact) {
  return std::string(fact.key.name) + " " + shown(fact.key.key.view()) + " of identity " +
         std::to_string(fact.identity);
}

void Oracle::watched(Host const& host, Entity& entity) {
  instances_[&host][&entity] = Instance{};
  identify(host, entity);
  Instance& instance = *find(host, entity);
  if (instance.identity != 0) return;
  identityIs(host, entity, instance, fresh());
  // A copy that arrived after the end that named it had let go of the entity. As with a copy that
  // was here before that death, its release is on its way, and what its host fills in it is not
  // kept.
  bool const isOrphaned = anyEndAt(host, [&](Connection const& connection, std::size_t end) {
    return connection.isLetGoByPeer(end, entity);
  });
  if (isOrphaned) retire(instance.identity);
}

void Oracle::died(Host const& host, Entity const& entity) {
  if (host.isChanging()) diedWhileChanging_[&host].insert(&entity);
  // A death that the host's change brought about took the members below out of its trees too, and
  // dropped what the entity referred to, as a run its test.
  if (host.isChanging()) {
    takeOutBelow(host, entity);
    dropReferencesOf(host, entity);
  }
  Instances& instances = instances_[&host];
  auto const found = instances.find(&entity);
  if (found == instances.end()) return;
  Instance const instance = found->second;
  instances.erase(found);
  // Only the death of the entity that the others are copies of empties them. A copy that no link
  // binds, as one that dies while its host is cut off, takes along what its host filled in it and
  // had yet to bring to the end that named it: no later connection can bring that from the dead.
  bool const isNamedHere = instance.namesIt || !entity.hasEntityFlag(Entity::namedByPeer);
  bool const isUnbound = !isBoundToPeer(host, const_cast<Entity&>(entity));
  if (!isNamedHere && (closing_ == &host || isUnbound)) {
    return forgiveFillsOf(host, instance.identity);
  }
  if (!isNamedHere || isRetired(instance.identity)) return;
  bool const isHostsDoing = instance.isLetGo || instance.isTakenOut || instance.isDropped ||
                            belowCopies_.contains(instance.identity);
  if (!linkWork_.empty() && !host.isChanging() && !isHostsDoing) {
    return deaths_.push_back(instance.identity);
  }
  // The members below die of it too, even where a link brought the death about later, as once the
  // peer has settled: they went out of the host's trees with it.
  takeOutBelow(host, entity);
  retire(instance.identity);
}

void Oracle::letGo(Host const& host, Entity const& entity) {
  if (Instance* const instance = find(host, entity)) instance->isLetGo = true;
}

void Oracle::referenceDropped(Host const& host, Entity const& entity) {
  Instance* const instance = find(host, entity);
  if (!instance) return;
  instance->isDropped = true;
  takeOut(host, entity, *instance);
}

void Oracle::referredTo(Host const& host, Entity const& owner, Entity const& entity) {
  Instance* const instance = find(host, entity);
  if (!instance) return;
  instance->isTakenOut = false;
  if (Instance const* const referrer = find(host, owner)) {
    referencesBegun_[host.name()].emplace(referrer->identity, instance->identity);
  }
}

// Out of its trees, but for what refers to it: a member removed from its owner, or an entity of no
// owner that a reference has let go of.
void Oracle::takeOut(Host const& host, Entity const& entity, Instance& instance) {
  bool const isNamedHere = instance.namesIt || !entity.hasEntityFlag(Entity::namedByPeer);
  bool const isRoot = std::ranges::any_of(
      host.roots(), [&](Ptr<Entity> const& root) { return root.ptr() == &entity; });
  if (isNamedHere && !isRoot && !Kox::NboAttrLog::replicableParent(entity)) {
    instance.isTakenOut = true;
  }
}

void Oracle::dropReferencesOf(Host const& host, Entity const& dying) {
  Entities referred;
  dying.koxAttrLogType()->appendReferences(dying, referred);
  for (Ptr<Entity> const& entity : referred) referenceDropped(host, *entity);
}

void Oracle::takeOutBelow(Host const& host, Entity const& top, bool isTakenOut) {
  for (Ptr<Entity> const& member : Kox::NboAttrLog::subtree(const_cast<Entity&>(top))) {
    Instance* const instance = member.ptr() == &top ? nullptr : find(host, *member);
    if (instance && (instance->namesIt || !member->hasEntityFlag(Entity::namedByPeer))) {
      instance->isTakenOut = isTakenOut;
    }
  }
}

void Oracle::changed(Host const& host, Entity& owner, Keys const& before, Keys const& after) {
  std::set<void const*> const died =
      host.isChanging() ? diedWhileChanging_[&host] : std::exchange(diedWhileChanging_[&host], {});
  identify(host, owner);
  Instance* const instance = find(host, owner);
  // Filling a copy whose named entity has gone is not kept: the release is on its way.
  if (!instance || isRetired(instance->identity)) return;
  if (!instance->namesIt && isForsaken(host, owner)) splitOff(host, owner, *instance);
  if (isCutOff(host, owner, *instance)) splitOff(host, owner, *instance);
  auto const [owners, isUnderRoot] = ownersOf(host, owner);
  touched_[host.name()].insert(owners.begin(), owners.end());
  // Out of the trees, only references lead to the owner: another host's change to what holds one
  // may drop it at the end that named the owner, which then lets the owner go.
  std::vector<Identity> way = owners;
  if (!isUnderRoot) {
    Ptr<Entity const> top = &owner;
    while (Ptr<Entity> const next = Kox::NboAttrLog::replicableParent(*top)) top = next;
    std::vector<Identity> const referrers = wayTo(host, *top);
    way.insert(way.end(), referrers.begin(), referrers.end());
  }
  bool const fillsOnly = std::ranges::includes(after, before);
  if (!fillsOnly || after.size() != before.size() + 1)
    touchedOtherwise_[host.name()].insert(owners.front());
  // A key that another member or record holds now was emptied and filled again; so was one whose
  // holder died, even where a newcomer has taken its place in memory.
  auto const isReplaced = [&](Key const& key) {
    auto const found = before.find(key);
    return found != before.end() && (!found->isHeldAlike(key) || died.contains(key.holder));
  };
  for (Key const& key : before) {
    auto const found = after.find(key);
    if (found != after.end() && !isReplaced(*found)) continue;
    for (Fill& fill : fills_) {
      if (fill.host == host.name() && fill.fact == Fact{instance->identity, key}) {
        fill.isUndone = true;
      }
    }
    // The members below went out of the host's trees with it, and what they hold with them, even
    // where a teardown takes them apart before the member dies.
    touchedPlaces_[host.name()].insert({instance->identity, key});
    Instance* const member = holderOf(host, key, died);
    crossRepublished(host, {instance->identity, key}, member ? member->identity : 0);
    if (member) {
      takenOut_[host.name()].insert(member->identity);
      takeOut(host, *static_cast<Entity const*>(key.holder), *member);
      takeOutBelow(host, *static_cast<Entity const*>(key.holder));
    }
    trace("  ", host.name(), " empties ", describe({instance->identity, key}));
    actions_[{instance->identity, key}][host.name()] = {key, false, ++actionCount_};
    facts_.erase({instance->identity, key});
  }
  for (Key const& key : after) {
    if (before.contains(key) && !isReplaced(key)) continue;
    Instance* const held = holderOf(host, key, {});
    if (held) {
      held->isTakenOut = false;
      takeOutBelow(host, *static_cast<Entity const*>(key.holder), false);  // Back with it.
    }
    if (auto const drifting = adrift_.find(instance->identity); drifting != adrift_.end()) {
      drifting->second.refilled.insert(key);
    }
    actions_[{instance->identity, key}][host.name()] = {key, true, ++actionCount_,
                                                        held ? held->identity : 0};
    bool const isExposed = isTransferring(host, owner, key.collection);
    touchedPlaces_[host.name()].insert({instance->identity, key});
    crossRepublished(host, {instance->identity, key}, 0);
    fills_.push_back({.fact = {instance->identity, key},
                      .host = host.name(),
                      .owners = way,
                      .isUnderRoot = isUnderRoot,
                      .isExposed = isExposed,
                      .inTrees = owners.size(),
                      .byAcceptor = accepts(host)});
    Fillers& fillers = facts_[{instance->identity, key}];
    if (isExposed) {
      trace("  a transfer may take away what ", host.name(),
            " fills: ", describe({instance->identity, key}));
      fillers.discardable.insert(host.name());
    } else {
      trace("  ", host.name(), " fills ", describe({instance->identity, key}));
      fillers.promised.insert(host.name());
      awaitScan(host, owner, {instance->identity, key});
      if (hasLeftAdoptedTree(host, owner)) {
        takenApart_.push_back({&host, &owner, {instance->identity, key}});
      }
    }
  }
}

void Oracle::keyNotified(Host const& host, Entity& owner, Key const& key) {
  identify(host, owner);
  Instance const* const instance = find(host, owner);
  if (!instance) return;
  touchedPlaces_[host.name()].insert({instance->identity, key});
  Keys const keys = keysOf(owner);
  auto const found = keys.find(key);
  Instance const* const member = found == keys.end() ? nullptr : holderOf(host, *found, {});
  crossRepublished(host, {instance->identity, key}, member ? member->identity : 0);
  if (member) sentAnew_[host.name()].insert(member->identity);
}

template <class Test>
bool Oracle::anyEndAt(Host const& host, Test const& test) const {
  return std::ranges::any_of(connections_, [&](Connection const& connection) {
    return std::ranges::any_of(std::array<std::size_t, 2>{0, 1}, [&](std::size_t end) {
      return &connection.host(end) == &host && test(connection, end);
    });
  });
}

bool Oracle::isTransferring(Host const& host, Entity& owner, Kox::AttributeId collection) const {
  // The initiator's sweep of the acceptor's transfer spares what the initiator changed since.
  return anyEndAt(host, [&](Connection const& connection, std::size_t end) {
    if (end == connection.initiator()) return connection.awaitsAdoption(end, owner);
    return connection.isTransferring(end, owner, collection);
  });
}

bool Oracle::isHostsChange(Host const& host) const {
  std::size_t const before = linkWork_.empty() ? 0 : linkWork_.back().at(&host);
  return host.changesUnderway() > before;
}

void Oracle::awaitScan(Host const& host, Entity& owner, Fact const& fact) {
  for (Connection const& connection : connections_) {
    for (std::size_t const end : {0, 1}) {
      if (&connection.host(end) != &host) continue;
      if (auto const at = connection.unscanned(end, owner)) {
        unscanned_.push_back({&connection, 1 - end, *at, fact, host.name()});
      }
    }
  }
}

// A transfer is under way for the peer's host from the moment that it is written, even where the
// bytes show only later.
void Oracle::transferWritten(Connection const& connection, std::size_t writer,
                             MarkerScanner::Marker const& marker) {
  std::erase_if(unscanned_, [&](Unscanned const& fill) {
    if (fill.connection != &connection || fill.writer != writer) return false;
    // What is scanned from here on was written after the fill.
    if (marker.endsAt > fill.at.writtenUpTo) return true;
    if (fill.at.owner != marker.entity || fill.fact.key.collection != marker.collection) {
      return false;
    }
    auto const fact = facts_.find(fill.fact);
    if (fact != facts_.end() && fact->second.promised.erase(fill.host) > 0) {
      trace("  a transfer written before may take away what ", fill.host,
            " filled: ", describe(fill.fact));
      fact->second.discardable.insert(fill.host);
    }
    for (Fill& other : fills_) {
      if (other.host == fill.host && other.fact == fill.fact) other.isExposed = true;
    }
    return true;
  });
}

bool Oracle::isBoundToPeer(Host const& host, Entity& entity) const {
  return anyEndAt(host, [&](Connection const& connection, std::size_t end) {
    return connection.namer(end, entity) == Connection::Namer::peer;
  });
}

bool Oracle::isForsaken(Host const& host, Entity& entity) const {
  return entity.hasEntityFlag(Entity::namedByPeer) && !isBoundToPeer(host, entity) &&
         anyEndAt(host, [&](Connection const& connection, std::size_t end) {
           return connection.isUp() && !connection.awaitsAdoption(end, entity);
         });
}

void Oracle::splitOffIfPutInPlace(Connection const& connection, std::size_t end, Entity& entity,
                                  Instance& instance, Instance const& copy) {
  // A member that its host named on an earlier link has followed the peer's since a transfer bound
  // it to that one: the peer's copy that does not share its identity yet is the one put in place.
  bool const isNamedAnew =
      Kox::NboAttrLog::replicableParent(entity) && copy.identity != instance.identity;
  bool const followedPeer = !instance.namesIt || isNamedAnew;
  if (followedPeer && connection.awaitsAdoption(end, entity)) {
    splitOff(connection.host(end), entity, instance);
  }
}

bool Oracle::isCutOff(Host const& host, Entity& entity, Instance const& instance) {
  bool const isNamedHere = instance.namesIt || !entity.hasEntityFlag(Entity::namedByPeer);
  if (!isNamedHere || ownersOf(host, entity).second) return false;
  bool const isAnnounced = anyEndAt(host, [&](Connection const& connection, std::size_t end) {
    return connection.namer(end, entity) != Connection::Namer::none;
  });
  return !isAnnounced && std::ranges::any_of(instances_, [&](auto const& byHost) {
    return byHost.first != &host && std::ranges::any_of(byHost.second, [&](auto const& other) {
             return other.second.identity == instance.identity;
           });
  });
}

// A teardown that breaks the cycles of what nobody keeps begins with such a change, and may go on
// after a reactor has led its host anew to the entity.
void Oracle::notified(Host const& host, Entity const& entity) {
  if (linkWork_.empty() || isHostsChange(host)) return;
  Instance const* const instance = find(host, entity);
  if (!instance || isRetired(instance->identity) || adrift_.contains(instance->identity)) return;
  Identity const identity = instance->identity;
  bool isPromised = false;
  auto fact = facts_.lower_bound({identity, {}});
  for (; fact != facts_.end() && fact->first.identity == identity; ++fact) {
    isPromised |= !fact->second.promised.empty();
  }
  // Most are members of the host's trees, or what they refer to: the other hosts come last.
  if (!isPromised || ownersOf(host, entity).second || host.keeps(entity)) return;
  if (isKeptAnywhere(identity)) return;
  adrift_.try_emplace(identity, Adrift{&host, {}});
}

void Oracle::ownNow(Host const& host, Entity& entity) {
  Instance* const instance = find(host, entity);
  if (!instance) return;
  if (isBoundToPeer(host, entity)) {
    instance->isAnsweredFor = true;
    return;
  }
  // A copy from an earlier link that a link of its host's now names, as after the host published
  // the trees that held it: the peer's copies follow it, and a split would leave them behind.
  bool const isNamedHere = anyEndAt(host, [&](Connection const& connection, std::size_t end) {
    return connection.namer(end, entity) == Connection::Namer::thisEnd;
  });
  if (!isNamedHere) splitOff(host, entity, *instance);
}

Host const* Oracle::closingIs(Host const* host) {
  belowCopies_.clear();
  if (!host) return std::exchange(closing_, host);
  // Before the copies that the host answers for become its own.
  for (Entity* const entity : host->census()) {
    Instance* const instance = find(*host, *entity);
    if (instance && isBelowCopy(*host, *entity)) belowCopies_.insert(instance->identity);
  }
  for (Entity* const entity : host->census()) {
    Instance* const instance = find(*host, *entity);
    if (instance && instance->isAnsweredFor) splitOff(*host, *entity, *instance);
  }
  return std::exchange(closing_, host);
}

bool Oracle::isBelowCopy(Host const& host, Entity const& entity) {
  for (Ptr<Entity> owner = Kox::NboAttrLog::replicableParent(entity); owner;
       owner = Kox::NboAttrLog::replicableParent(*owner)) {
    Instance const* const above = find(host, *owner);
    if (above && !above->namesIt && owner->hasEntityFlag(Entity::namedByPeer)) return true;
  }
  return false;
}

// What the host filled in its copy stays with the copy, and no longer concerns the peer's entity.
void Oracle::splitOff(Host const& host, Entity& entity, Instance& instance) {
  Identity const old = instance.identity;
  instance.isAnsweredFor = false;
  identityIs(host, entity, instance, fresh());
  instance.namesIt = true;
  Keys const kept = keysOf(entity);
  auto fact = facts_.lower_bound({old, {}});
  while (fact != facts_.end() && fact->first.identity == old) {
    Fillers& fillers = fact->second;
    bool const wasPromised = fillers.promised.erase(host.name()) > 0;
    bool const wasDiscardable = fillers.discardable.erase(host.name()) > 0;
    if (kept.contains(fact->first.key) && (wasPromised || wasDiscardable)) {
      Fillers& moved = facts_[{instance.identity, fact->first.key}];
      (wasPromised ? moved.promised : moved.discardable).insert(host.name());
    }
    bool const isEmpty = fillers.promised.empty() && fillers.discardable.empty();
    fact = isEmpty ? facts_.erase(fact) : std::next(fact);
  }
  // Its fills since the last quiet point go with it, and those below it: another host's changes to
  // the peer's entity crossed them all the same, and the crossings are judged under the copy's
  // identity.
  for (Fill& fill : fills_) {
    if (fill.host != host.name()) continue;
    if (fill.fact.identity == old) fill.fact.identity = instance.identity;
    std::ranges::replace(fill.owners, old, instance.identity);
  }
  // And what the other hosts did to the peer's entity before the split crosses what the host fills
  // in the copy afterwards, as it may not have heard of it yet: the copy still held what it held.
  for (auto* const byHost : {&takenOut_, &sentAnew_, &touched_}) {
    for (auto& [other, identities] : *byHost) {
      if (other != host.name() && identities.contains(old)) identities.insert(instance.identity);
    }
  }
  for (auto& [other, places] : touchedPlaces_) {
    std::vector<Fact> inherited;
    for (auto place = places.lower_bound({old, {}});
         place != places.end() && place->identity == old; ++place) {
      if (other != host.name()) inherited.push_back({instance.identity, place->key});
    }
    places.insert(inherited.begin(), inherited.end());
  }
  // So does a teardown that had begun in it, as when a reactor that the teardown runs changes the
  // copy: what the host filled before the teardown began goes all the same.
  if (auto const drifting = adrift_.find(old); drifting != adrift_.end()) {
    adrift_.try_emplace(instance.identity, Adrift{&host, drifting->second.refilled});
  }
}

void Oracle::forgiveFillsOf(Host const& host, Identity identity) {
  auto fact = facts_.lower_bound({identity, {}});
  for (; fact != facts_.end() && fact->first.identity == identity; ++fact) {
    if (fact->second.promised.erase(host.name()) == 0) continue;
    fact->second.discardable.insert(host.name());
    trace("  the death of its copy may lose what ", host.name(),
          " filled: ", describe(fact->first));
  }
}

// What the adopter filled, adopt may discard: the adopted trees take the publisher's keys, which
// the publisher may be about to remove. Whether it did shows at the next quiet point.
void Oracle::connecting(Connection const& connection) {
  hasConnected_ = true;
  // The new links count their bytes afresh.
  std::erase_if(unscanned_, [&](Unscanned const& fill) { return fill.connection == &connection; });
  for (std::size_t const end : {0, 1}) {
    Host const& adopter = connection.host(end);
    bool const adopts = std::ranges::any_of(connection.publishes(1 - end), [&](std::size_t at) {
      return static_cast<bool>(adopter.roots()[at]);
    });
    if (!adopts) continue;
    for (auto& [fact, fillers] : facts_) {
      if (fillers.promised.erase(adopter.name()) == 0) continue;
      fillers.discardable.insert(adopter.name());
      trace("  adopt may discard what ", adopter.name(), " filled: ", describe(fact));
    }
  }
}

// The initiator changed the place, which an acceptor that published to it again in this window
// is sending anew, or took out or sent anew the member that the place held, with all below it:
// the initiator's change wins there.
void Oracle::crossRepublished(Host const& initiator, Fact const& place, Identity member) {
  auto const forgive = [&](std::string const& acceptor, auto fact) {
    if (fact == facts_.end() || fact->second.promised.erase(acceptor) == 0) return;
    trace("  the initiator's change may cross what ", acceptor,
          " published: ", describe(fact->first));
    fact->second.discardable.insert(acceptor);
  };
  for (auto const& republished : republished_) {
    std::string const& acceptor = republished.first;
    if (republished.second != initiator.name()) continue;
    forgive(acceptor, facts_.find(place));
    if (member == 0) continue;
    Host const& host =
        *std::ranges::find_if(hosts_, [&](Host const& it) { return it.name() == acceptor; });
    for (auto const& [entity, instance] : instances_[&host]) {
      if (instance.identity != member) continue;
      for (Ptr<Entity> const& below : Kox::NboAttrLog::subtree(const_cast<Entity&>(*entity))) {
        Instance const* const held = find(host, *below);
        if (!held) continue;
        auto fact = facts_.lower_bound({held->identity, {}});
        while (fact != facts_.end() && fact->first.identity == held->identity)
          forgive(acceptor, fact++);
      }
    }
  }
}

void Oracle::connected(Connection const& connection) {
  std::size_t const acceptor = 1 - connection.initiator();
  if (connection.publishes(acceptor).empty()) return;
  republished_.emplace(connection.host(acceptor).name(), connection.host(1 - acceptor).name());
}

// What the host's trees lead to: their members, what those refer to, and the members of that. An
// entity that nothing leads to lives as long as the end that named it keeps it, and the copies of
// one that died there are emptied.
Entities Oracle::promisedOf(Host const& host) const {
  return Support::Survey(host.roots(), Support::Survey::Owners::ignored).entities();
}

// What the host's trees lead to, as promisedOf; at an acceptor, but for what they lead to only
// through a key or a context that the host filled and that writes that cross may lose: the
// initiator may have skipped that change, and then it holds nothing of the host's there, nor what
// that refers to.
std::set<Oracle::Identity> Oracle::reachOf(Host const& host, bool isAcceptor) {
  std::set<Fact> mayLose;
  for (Fill const& fill : fills_) {
    if (isAcceptor && fill.host == host.name() && !fill.isUndone && mayBeLost(fill)) {
      mayLose.insert(fill.fact);
    }
  }
  std::set<Identity> reached;
  std::set<Entity const*> met;
  std::vector<Entity const*> next;
  auto const meet = [&](Entity const* entity) {
    if (entity && met.insert(entity).second) next.push_back(entity);
  };
  for (Ptr<Entity> const& root : host.roots()) meet(root.ptr());
  while (!next.empty()) {
    Entity const& entity = *next.back();
    next.pop_back();
    Instance const* const instance = find(host, entity);
    if (instance) reached.insert(instance->identity);
    for (Key const& key : keysOf(entity)) {
      auto const* const holder = static_cast<Entity const*>(key.holder);
      Instance const* const held = holder ? find(host, *holder) : nullptr;
      bool const isLost = instance && held && mayLose.contains({instance->identity, key}) &&
                          actions_[{instance->identity, key}][host.name()].holder == held->identity;
      if (!isLost) meet(holder);
    }
    if (auto const* const dir = dynamic_cast<Zorva::Dir const*>(&entity)) {
      // A context that the host set while another host changed the directory or an owner above
      // it, as where the initiator's host set that context too, may be what the initiator skipped.
      Instance const* const context = dir->context() ? find(host, *dir->context()) : nullptr;
      bool const isLost =
          isAcceptor && instance && context &&
          referencesBegun_[host.name()].contains({instance->identity, context->identity}) &&
          isTouchedByOthers(host.name(), ownersOf(host, entity).first);
      if (!isLost) meet(dir->context().ptr());
    } else if (auto const* const node = dynamic_cast<Zorva::Suite::Node const*>(&entity)) {
      meet(node->test().ptr());
    } else if (auto const* const run = dynamic_cast<Zorva::Test::Run const*>(&entity)) {
      meet(run->test().ptr());
    }
  }
  return reached;
}

void Oracle::settlementArrived(std::set<Identity> const& reached) {
  settlements_.push_back(reached);
}

void Oracle::linkWorkIs(bool works) {
  if (works) {
    if (linkWork_.empty()) {
      for (Host const& host : hosts_) {
        for (Entity* const entity : host.census()) {
          if (!entity->hasEntityFlag(Entity::namedByPeer)) continue;
          bool const awaits = anyEndAt(host, [&](Connection const& connection, std::size_t end) {
            return connection.awaitsAdoption(end, *entity);
          });
          if (awaits) awaiting_[&host].insert(entity);
        }
      }
    }
    std::map<Host const*, std::size_t>& changes = linkWork_.emplace_back();
    for (Host const& host : hosts_) changes[&host] = host.changesUnderway();
    return;
  }
  linkWork_.pop_back();
  if (!linkWork_.empty()) return;
  judgeDeaths();
  forgiveTeardowns();
  forgiveTakenApart();
  identifyBindings();
}

bool Oracle::hasLeftAdoptedTree(Host const& host, Entity& entity) const {
  auto const awaiting = awaiting_.find(&host);
  if (linkWork_.empty() || awaiting == awaiting_.end() || !awaiting->second.contains(&entity)) {
    return false;
  }
  return !anyEndAt(host, [&](Connection const& connection, std::size_t end) {
    return connection.awaitsAdoption(end, entity);
  });
}

void Oracle::forgiveTakenApart() {
  awaiting_.clear();
  for (TakenApart const& fill : std::exchange(takenApart_, {})) {
    auto const fact = facts_.find(fill.fact);
    if (fact == facts_.end() || !std::ranges::count(fill.host->census(), fill.copy)) continue;
    if (keysOf(*fill.copy).contains(fill.fact.key)) continue;
    if (fact->second.promised.erase(fill.host->name()) == 0) continue;
    trace("  taking apart a copy that left an adopted tree may lose what ", fill.host->name(),
          " filled: ", describe(fill.fact));
    fact->second.discardable.insert(fill.host->name());
  }
}

void Oracle::identifyBindings() {
  for (Host const& host : hosts_) {
    for (Entity* const entity : host.census()) {
      Instance const* const instance = find(host, *entity);
      if (!instance) continue;
      auto const isNamedBy = [&](Connection::Namer namer) {
        return anyEndAt(host, [&](Connection const& connection, std::size_t end) {
          return connection.namer(end, *entity) == namer;
        });
      };
      bool const isNamedAnew = !instance->namesIt && entity->hasEntityFlag(Entity::namedByPeer) &&
                               isNamedBy(Connection::Namer::thisEnd);
      if (isNamedAnew || isNamedBy(Connection::Namer::peer)) identify(host, *entity);
    }
  }
}

void Oracle::forgiveTeardowns() {
  for (auto const& [identity, adrift] : std::exchange(adrift_, {})) {
    auto const& [host, refilled] = adrift;
    // The teardown empties its host's instances alone. Another host's copy that still holds a key
    // is cut off from them, and keeps the value as its own once it splits off, or has yet to hear
    // what the teardown did.
    Keys held;
    for (Entity* const entity : host->census()) {
      Instance const* const instance = find(*host, *entity);
      if (!instance || instance->identity != identity) continue;
      Keys keys = keysOf(*entity);
      held.merge(keys);
    }
    auto fact = facts_.lower_bound({identity, {}});
    for (; fact != facts_.end() && fact->first.identity == identity; ++fact) {
      // What a host filled again meanwhile is its own: the teardown began without it.
      if (held.contains(fact->first.key) || refilled.contains(fact->first.key)) continue;
      Fillers& fillers = fact->second;
      for (std::string const& name : std::exchange(fillers.promised, {})) {
        trace("  a teardown may lose what ", name, " filled: ", describe(fact->first));
        fillers.discardable.insert(name);
      }
    }
  }
}

std::pair<std::vector<Oracle::Identity>, bool> Oracle::ownersOf(Host const& host,
                                                                Entity const& entity) {
  std::vector<Identity> owners;
  Ptr<Entity const> top = &entity;
  for (Ptr<Entity const> next = top; next; next = Kox::NboAttrLog::replicableParent(*next)) {
    if (Instance const* const instance = find(host, *next)) owners.push_back(instance->identity);
    top = next;
  }
  bool const isUnderRoot = std::ranges::any_of(
      host.roots(), [&](Ptr<Entity> const& root) { return root.ptr() == top.ptr(); });
  return {owners, isUnderRoot};
}

std::vector<Oracle::Identity> Oracle::wayTo(Host const& host, Entity const& target) {
  std::unordered_map<Entity const*, Entity const*> ledFrom;  // By the first that led to each.
  std::deque<Ptr<Entity>> next;
  for (Ptr<Entity> const& root : host.roots()) {
    if (root && ledFrom.try_emplace(root.ptr(), nullptr).second) next.push_back(root);
  }
  while (!next.empty() && !ledFrom.contains(&target)) {
    Ptr<Entity> const entity = next.front();
    next.pop_front();
    Kox::AttrLogType const* const type = entity->koxAttrLogType();
    if (!type) continue;
    Entities led;
    type->appendMembers(*entity, led);
    type->appendReferences(*entity, led);
    for (Ptr<Entity> const& other : led) {
      if (other && ledFrom.try_emplace(other.ptr(), entity.ptr()).second) next.push_back(other);
    }
  }
  std::vector<Identity> way;
  auto const found = ledFrom.find(&target);
  if (found == ledFrom.end()) return way;
  for (Entity const* step = found->second; step; step = ledFrom.at(step)) {
    if (Instance const* const instance = find(host, *step)) way.push_back(instance->identity);
  }
  return way;
}

bool Oracle::isTouchedByOthers(std::string const& host, std::vector<Identity> const& identities) {
  return std::ranges::any_of(touched_, [&](auto const& other) {
    return other.first != host && std::ranges::any_of(identities, [&](Identity identity) {
             return other.second.contains(identity);
           });
  });
}

bool Oracle::accepts(Host const& host) const {
  return std::ranges::any_of(connections_, [&](Connection const& connection) {
    return &connection.host(1 - connection.initiator()) == &host;
  });
}

// Another host changed that place, or took out of its place or sent anew the entity that holds it
// or an owner above it, whose full transfer sends its members anew too; or, out of the trees,
// changed what leads the trees to it.
bool Oracle::isCrossed(Fill const& fill) const {
  auto const has = [](auto const& byHost, std::string const& host, auto const& value) {
    auto const found = byHost.find(host);
    return found != byHost.end() && found->second.contains(value);
  };
  return std::ranges::any_of(hosts_, [&](Host const& other) {
    std::string const& name = other.name();
    if (name == fill.host) return false;
    if (has(touchedPlaces_, name, fill.fact)) return true;
    for (std::size_t at = 0; at < fill.owners.size(); ++at) {
      Identity const owner = fill.owners[at];
      if (has(takenOut_, name, owner) || has(sentAnew_, name, owner)) return true;
      if (at >= fill.inTrees && has(touched_, name, owner)) return true;
    }
    return false;
  });
}

// A fill of an acceptor's that another host's change crossed is not promised, unless both filled
// that key: the initiator's change wins.
bool Oracle::mayBeLost(Fill const& fill) {
  if (!fill.byAcceptor) return false;
  bool const crossed = isCrossed(fill);
  // Both filled that key, and neither changed anything else of its owner.
  auto const isCalm = [&](std::string const& name) {
    std::set<Identity> const& others = touchedOtherwise_[name];
    return !others.contains(fill.fact.identity);
  };
  // Only while the other's is promised: adopt may have discarded it since, for trees out of which
  // the crossing took this one.
  auto const isStillPromised = [&](Fill const& other) {
    auto const fact = facts_.find(other.fact);
    return fact != facts_.end() && fact->second.promised.contains(other.host);
  };
  bool const isShared = std::ranges::any_of(fills_, [&](Fill const& other) {
    return other.host != fill.host && other.fact == fill.fact && other.isUnderRoot &&
           !other.isExposed && !other.isUndone && isCalm(other.host) && isCalm(fill.host) &&
           isStillPromised(other);
  });
  bool const isPromised = isShared && fill.isUnderRoot && !fill.isUndone;
  return crossed && !isPromised;
}

void Oracle::judgeCrossings() {
  for (Fill const& fill : fills_) {
    auto const fact = facts_.find(fill.fact);
    if (!mayBeLost(fill) || fact == facts_.end()) continue;
    if (fact->second.promised.erase(fill.host) == 0) continue;
    trace("  crossed writes may lose what ", fill.host, " filled: ", describe(fill.fact));
    fact->second.discardable.insert(fill.host);
  }
  republished_.clear();
  fills_.clear();
  referencesBegun_.clear();
  unscanned_.clear();
  touched_.clear();
  touchedOtherwise_.clear();
  touchedPlaces_.clear();
  takenOut_.clear();
  sentAnew_.clear();
}

std::map<Oracle::Identity, Entity*> Oracle::membersOf(Host const& host) {
  std::map<Identity, Entity*> members;
  for (Ptr<Entity> const& root : host.roots()) {
    if (!root) continue;
    for (Ptr<Entity> const& member : Kox::NboAttrLog::subtree(*root)) {
      Instance const* const instance = find(host, *member);
      if (instance) members.emplace(instance->identity, member.ptr());
    }
  }
  return members;
}

// A new connection may adopt, which discards what the adopter did.
void Oracle::requireInitiatorsActionsStand() {
  auto const actions = std::exchange(actions_, {});
  if (std::exchange(hasConnected_, false)) return;
  for (Connection const& connection : connections_) {
    std::size_t const initiator = connection.initiator();
    std::array<Host const*, 2> const hosts{&connection.host(initiator),
                                           &connection.host(1 - initiator)};
    std::array const members{membersOf(*hosts[0]), membersOf(*hosts[1])};
    for (auto const& [fact, byHost] : actions) {
      auto const initiators = byHost.find(hosts[0]->name());
      auto const acceptors = byHost.find(hosts[1]->name());
      if (initiators == byHost.end() || isRetired(fact.identity)) continue;
      Action const& action = initiators->second;
      if (acceptors != byHost.end() && acceptors->second.number > action.number) continue;
      // A member that died at the end that named it, as one whose creation refers to what the
      // peer let go of may, takes its key with it.
      if (action.holder != 0 && isRetired(action.holder)) continue;
      std::array<Entity*, 2> entities{};
      for (std::size_t const end : {0, 1}) {
        auto const member = members[end].find(fact.identity);
        if (member != members[end].end()) entities[end] = member->second;
      }
      if (!entities[0] || !entities[1]) continue;
      for (std::size_t const end : {0, 1}) {
        Keys const keys = keysOf(*entities[end]);
        auto const found = keys.find(action.key);
        // The initiator's host holds what it put there; the tree comparison sees to the peer's.
        bool const stands = action.fills ? found != keys.end() && found->text == action.key.text &&
                                               (end == 1 || found->isHeldAlike(action.key))
                                         : found == keys.end();
        require(stands, hosts[end]->name() + " has lost what " + hosts[0]->name() +
                            ", the initiator, last did: it " +
                            (action.fills ? "filled " : "emptied ") + std::string(fact.key.name) +
                            " " + shown(fact.key.key.view()) + " of " +
                            hosts[end]->label(entities[end]));
      }
    }
  }
}

void Oracle::requireNothingLost() {
  judgeCrossings();
  // Every peer has taken what the hosts dropped.
  for (auto& [host, instances] : instances_) {
    for (auto& [entity, instance] : instances) instance.isDropped = false;
  }
  identifyAll();
  std::map<Identity, std::pair<Host const*, Ptr<Entity>>> reached;
  for (Host const& host : hosts_) {
    for (Ptr<Entity> const& entity : promisedOf(host)) {
      if (Instance const* const instance = find(host, *entity)) {
        reached.try_emplace(instance->identity, &host, entity);
      }
    }
  }
  std::map<Identity, Keys> held;
  std::map<std::pair<std::string, Identity>, Keys> heldBy;
  for (Host const& host : hosts_) {
    for (Entity* const entity : host.census()) {
      if (Instance const* const instance = find(host, *entity)) {
        Keys keys = keysOf(*entity);
        heldBy[{host.name(), instance->identity}].insert(keys.begin(), keys.end());
        held[instance->identity].merge(keys);
      }
    }
  }
  for (auto fact = facts_.begin(); fact != facts_.end();) {
    auto const& [identity, key] = fact->first;
    Fillers& fillers = fact->second;
    auto const owner = reached.find(identity);
    if (held[identity].contains(key)) {
      // What adopt or a transfer kept at the host that filled it is its host's to keep. A copy of
      // it elsewhere may be only waiting for its release.
      Fact const& kept = fact->first;
      std::erase_if(fillers.discardable, [&](std::string const& name) {
        bool const isKept = heldBy[{name, kept.identity}].contains(kept.key);
        if (isKept) fillers.promised.insert(name);
        return isKept;
      });
    } else if (owner != reached.end() && fillers.promised.empty()) {
      fact = facts_.erase(fact);
      continue;
    } else if (owner != reached.end()) {
      auto const& [host, entity] = owner->second;
      require(false, "every host has lost " + std::string(key.name) + " " + shown(key.key.view()) +
                         " of " + host->label(entity) + ", which " + listed(fillers.promised) +
                         " added and no host removed");
    }
    ++fact;
  }
  requireInitiatorsActionsStand();
}

void Oracle::identityIs(Host const& host, Entity& entity, Instance& instance, Identity identity) {
  if (instance.identity == identity) return;
  if (hosts_.front().world().traces) trace("  identity ", identity, ": ", host.label(&entity));
  instance.identity = identity;
  // A host has one instance of an entity. An older copy that a link has bound anew elsewhere is
  // the host's own from now on.
  for (auto& [other, otherInstance] : instances_[&host]) {
    if (other == &entity || otherInstance.identity != identity) continue;
    splitOff(host, *const_cast<Entity*>(other), otherInstance);
    break;
  }
}

Oracle::Instance* Oracle::find(Host const& host, Entity const& entity) {
  auto const instances = instances_.find(&host);
  if (instances == instances_.end()) return nullptr;
  auto const found = instances->second.find(&entity);
  return found == instances->second.end() ? nullptr : &found->second;
}

Oracle::Instance* Oracle::holderOf(Host const& host, Key const& key,
                                   std::set<void const*> const& died) {
  if (!key.holder || died.contains(key.holder)) return nullptr;
  return find(host, *static_cast<Entity const*>(key.holder));
}

Oracle::Identity Oracle::fresh() {
  retired_.push_back(false);
  return static_cast<Identity>(retired_.size() - 1);
}

// A copy takes the identity of the entity at the end that named it.
void Oracle::identify(Host const& host, Entity& entity) {
  Instance* const instance = find(host, entity);
  if (!instance) return;
  for (Connection const& connection : connections_) {
    for (std::size_t const end : {0, 1}) {
      if (&connection.host(end) != &host) continue;
      auto const [counterpart, isNamedHere] = connection.counterpart(end, entity);
      Instance* const other = counterpart ? find(connection.host(1 - end), *counterpart) : nullptr;
      if (!other) continue;
      if (!isNamedHere) {
        splitOffIfPutInPlace(connection, 1 - end, *counterpart, *other, *instance);
        if (other->identity != 0) identityIs(host, entity, *instance, other->identity);
        continue;
      }
      splitOffIfPutInPlace(connection, end, entity, *instance, *other);
      instance->namesIt = true;
      // A copy whose named entity has gone, and which its host has announced anew.
      if (instance->identity == 0 || isRetired(instance->identity)) {
        identityIs(host, entity, *instance, fresh());
      }
      identityIs(connection.host(1 - end), *counterpart, *other, instance->identity);
    }
  }
}

// Twice, since a relay's copy is named by the one end and names the other.
void Oracle::identifyAll() {
  for (int pass = 0; pass < 2; ++pass) {
    for (Host const& host : hosts_) {
      for (Entity* const entity : host.census()) identify(host, *entity);
    }
  }
}

void Oracle::retire(Identity identity) {
  trace("  retires ", identity);
  retired_.at(identity) = true;
  facts_.erase(facts_.lower_bound({identity, {}}), facts_.lower_bound({identity + 1, {}}));
}

bool Oracle::isReachedAnywhere(Identity identity) {
  for (Host const& host : hosts_) {
    bool const hasInstance = std::ranges::any_of(host.census(), [&](Entity* entity) {
      Instance const* const instance = find(host, *entity);
      return instance && instance->identity == identity;
    });
    if (!hasInstance) continue;
    for (Ptr<Entity> const& entity : promisedOf(host)) {
      Instance const* const instance = find(host, *entity);
      if (!instance || instance->identity != identity) continue;
      trace("  a link let go of identity ", identity, ", but ", host.label(entity),
            " still has it");
      return true;
    }
  }
  return false;
}

bool Oracle::isKeptAnywhere(Identity identity) {
  return std::ranges::any_of(hosts_, [&](Host const& host) {
    return std::ranges::any_of(instances_[&host], [&](auto const& entityAndInstance) {
      auto const& [entity, instance] = entityAndInstance;
      return instance.identity == identity && host.keeps(*entity);
    });
  });
}

// A link let go of an entity that it named. That was sound only if no host's tree led to it.
void Oracle::judgeDeaths() {
  std::vector<Identity> const deaths = std::exchange(deaths_, {});
  std::vector<std::set<Identity>> const settlements = std::exchange(settlements_, {});
  for (Identity const identity : deaths) {
    bool const wasDropped = std::ranges::any_of(
        settlements,
        [&](std::set<Identity> const& reached) { return !reached.contains(identity); });
    if (!isRetired(identity) && (wasDropped || !isReachedAnywhere(identity))) retire(identity);
  }
}

}  // namespace Simulation
