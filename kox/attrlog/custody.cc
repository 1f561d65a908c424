#include "kox/attrlog/custody.h"

#include <algorithm>
#include <iterator>

#include "kox/attrlog/demuxer.h"
#include "kox/core/scope_guard.h"
#include "kox/core/strep.h"

namespace Kox::NboAttrLog {
namespace {

template <class Roots>
bool holds(Roots const& roots, Entity const& entity) {
  auto const found = roots.find(entity.name());
  return found != roots.end() && found->second == &entity;
}

// Answers false when another entity has that name.
template <class Roots>
bool add(Roots& roots, Entity& root) {
  return roots.try_emplace(root.name(), &root).first->second == &root;
}

template <class Map>
void moveValues(Map& from, Entities& to) {
  for (auto& [key, entity] : std::exchange(from, {})) to.push_back(std::move(entity));
}

}  // namespace

void Custody::publishedIs(Entity& root) {
  if (!add(published_, root)) {
    throwNameInUseException("a root named " + excerptToStrep(root.name().view()) +
                            " is published already");
  }
}

bool Custody::isPublished(Entity const& entity) const { return holds(published_, entity); }

FlagSet Custody::protection() const {
  FlagSet protection;
  for (auto const& [name, root] : published_) {
    if (Ptr<Adapter> const adapter = root->koxNboAttrLogSa(demuxer_.out())) {
      protection.set(adapter->kox_bitSet().value() & Flag::readOnlyBits);
    }
  }
  return protection;
}

void Custody::replicaIs(Entity& root) {
  if (!add(replicas_, root)) {
    throwMalformed("two roots are named " + excerptToStrep(root.name().view()));
  }
}

Ptr<Entity> Custody::replica(Name const& name) const {
  auto const found = replicas_.find(name);
  return found == replicas_.end() ? nullptr : found->second;
}

void Custody::adopt(Entity& root) {
  if (replicas_.contains(root.name()) || !add(candidates_, root)) {
    throwNameInUseException("the link has a replica named " + excerptToStrep(root.name().view()));
  }
}

Ptr<Entity> Custody::standInFor(Ptr<Entity> const& fresh) {
  auto const found = candidates_.find(fresh->name());
  if (found == candidates_.end() || found->second->koxAttrLogType() != fresh->koxAttrLogType()) {
    abandonCandidate(fresh->name());
    return fresh;
  }

  Ptr<Entity> root = std::move(candidates_.extract(found).mapped());
  Entities const tree = subtree(*root);
  for (Ptr<Entity> const& entity : tree)
    adopted_.emplace(entity.ptr(), Adopted{entity, adoptions_++});
  gatherStrays(tree);
  return root;
}

void Custody::abandonCandidate(Name const& name) {
  auto const candidate = candidates_.extract(name);
  if (!candidate) return;
  strayIs(*candidate.mapped());
  gatherStrays(subtree(*candidate.mapped()));
}

void Custody::gatherStrays(Entities const& tree) {
  Entities referred;
  for (Ptr<Entity> const& entity : tree) appendReferredCopies(*entity, referred);
  for (Ptr<Entity> const& copy : withMembersAndCopies(std::move(referred), isInUse())) {
    strays_.push_back(make<Stray>(*copy));
  }
}

EntityTest Custody::isInUse() const {
  return [this](Entity& entity) {
    return adopted_.contains(&entity) || entity.koxNboAttrLogSa(demuxer_.out());
  };
}

void Custody::strayIs(Entity const& copy) {
  strays_.push_back(make<Stray>(copy));
  straysNeedReview_ = true;
}

Entities Custody::livingStrays() {
  std::erase_if(strays_, [](Ptr<Stray> const& stray) { return !stray->rawNotifier(); });
  Entities living;
  for (Ptr<Stray> const& stray : strays_) {
    auto* const entity = const_cast<Entity*>(static_cast<Entity const*>(stray->rawNotifier()));
    if (!entity->isDying()) living.emplace_back(entity);
  }
  return living;
}

void Custody::reviewStrays(std::size_t bytesArrived) {
  bytesSinceDepartures_ += bytesArrived;
  if (!adopted_.empty() && bytesSinceDepartures_ >= adopted_.size()) {
    bytesSinceDepartures_ = 0;
    leaveOutDeparted();
  }
  reviewStraysIfNeeded();
}

void Custody::reviewStraysIfNeeded() {
  if (std::exchange(straysNeedReview_, false)) letGo(livingStrays(), isInUse());
}

bool Custody::awaits(Entity const& entity) const {
  if (holds(candidates_, entity)) return true;
  Ptr<Entity> const owner = replicableParent(entity);
  if (!owner || !adopted_.contains(&entity)) return false;
  // An owner that this end names has left the adopted tree here, and the peer will announce
  // nothing under it.
  return !isNamedHere(*owner);
}

bool Custody::isNamedHere(Entity& entity) const {
  Ptr<Adapter> const adapter = demuxer_.announcedAdapter(entity);
  return adapter && demuxer_.isOwn(adapter->entityId());
}

void Custody::memberRemoved(Ptr<Entity> const& member, bool wasNamedHere) {
  if (!adopted_.contains(member.ptr())) return referenceDropped(member);
  straysNeedReview_ = true;
  // No release will come to break its cycles. A copy from an earlier link that the peer never knew
  // goes as its original did there. One that the peer knew as this end's, with what it holds, is
  // this end's own, as the peer's copy is of it: it lives as long as its host keeps it.
  for (Ptr<Entity> const& entity : subtree(*member)) {
    if (adopted_.erase(entity.ptr()) == 0) continue;
    if (!wasNamedHere && entity->hasEntityFlag(Entity::namedByPeer)) {
      takeApart(*entity);
    } else {
      strayIs(*entity);
    }
  }
  // The peer knew it as this end's, and what it sent after the removal may refer to it again.
  if (wasNamedHere) referenceDropped(member);
}

void Custody::referenceDropped(Ptr<Entity> const& entity) {
  if (!entity) return;
  Ptr<Adapter> const adapter = demuxer_.announcedAdapter(*entity);
  if (!adapter) {
    straysNeedReview_ = true;
  } else if (demuxer_.keep(*adapter)) {
    lingering_.push_back(adapter->entityId());
  }
}

void Custody::settle(bool hasReadEveryRequest) {
  leaveOutDeparted();
  if (!hasReadEveryRequest) return;
  for (EntityId const id : std::exchange(lingering_, {})) demuxer_.stopKeeping(id);
}

bool Custody::isUnderPeersOwner(Entity const& member) const {
  for (Ptr<Entity> owner = replicableParent(member); owner; owner = replicableParent(*owner)) {
    if (Ptr<Adapter> const ownersAdapter = demuxer_.announcedAdapter(*owner)) {
      return !demuxer_.isOwn(ownersAdapter->entityId());
    }
  }
  return false;
}

// An adopted member that has left its tree here, taken out by the host before the peer's transfer
// reached it, will never be announced. It is kept no longer than a copy that no release will come
// for: until nothing but its cycles keeps it alive. One that left with an owner of the peer's,
// which the peer took out, is still the peer's to announce, sweep or release with that owner.
void Custody::leaveOutDeparted() {
  // What reactors and other links see of the teardown must not depend on addresses.
  std::map<std::size_t, Ptr<Entity>> departed;
  for (auto const& [entity, adopted] : adopted_) {
    Ptr<Entity> top = adopted.entity;
    while (Ptr<Entity> owner = replicableParent(*top)) top = std::move(owner);
    if (isReplica(*top) || holds(candidates_, *top) || isUnderPeersOwner(*entity)) continue;
    departed.emplace(adopted.order, adopted.entity);
  }
  for (auto const& [order, entity] : departed) {
    adopted_.erase(entity.ptr());
    strayIs(*entity);
  }
}

void Custody::release(Adapter& adapter) {
  Ptr<Entity> const entity = adapter.koxNotifierEntity();
  Entities const unknownToPeer = addedUnknownToPeer(adapter);
  demuxer_.retire(adapter);  // First, so that none of what follows is echoed.
  if (!entity) return;
  if (isReplica(*entity)) replicas_.erase(entity->name());
  takeOut(*entity);
  if (adapter.isReferredToHere()) {
    // This end's reference to the copy may have crossed the death: the copy is this end's own now,
    // and is named anew for the peer. If only cycles keep it alive, it goes as any copy that no
    // release will come for.
    keepAsOwn(*entity, unknownToPeer);
    return strayIs(*entity);
  }
  if (demuxer_.scheduler().empty()) return takeApartReleased(*entity);
  // A member that this end has yet to announce may refer to the copy, and name it anew: the copy
  // keeps its values until this end has sent what it owes. What it refers to is let go of now,
  // since the peer's settlement may come first.
  keepAsOwn(*entity, unknownToPeer);
  dropReferencesOf(*entity);
  releasedWhileOwing_.push_back(entity);
}

void Custody::ownChangesSent() {
  for (Ptr<Entity> const& entity : std::exchange(releasedWhileOwing_, {})) {
    if (isNamedHere(*entity)) {
      strayIs(*entity);
      continue;
    }
    // What is still announced in it is this end's own, which the peer never had: nothing that the
    // peer sends can refer to it, and it leaves the copy as its host's.
    Entities members;
    entity->koxAttrLogType()->appendMembers(*entity, members);
    for (Ptr<Entity> const& member : members) {
      if (demuxer_.announcedAdapter(*member)) entity->koxAttrLogType()->memberDel(*entity, *member);
    }
    empty(*entity);
    // A copy that its release found referred to here, and kept for that, may have been left with
    // only its cycles now.
    straysNeedReview_ = true;
  }
  // The peer may send nothing more, and so no review may come with its bytes.
  reviewStraysIfNeeded();
}

// Does what the death did to the entity's place in its owner.
void Custody::takeOut(Entity& entity) {
  Ptr<Entity> const owner = replicableParent(entity);
  if (!owner) return;
  Ptr<Adapter> const ownersAdapter = owner->koxNboAttrLogSa(demuxer_.out());
  auto const applyingIs = [&](bool applying) {
    if (ownersAdapter) ownersAdapter->kox_bitSet().set(Flag::applyingInbound, applying);
  };
  applyingIs(true);
  ScopeGuard const applied([&] { applyingIs(false); });
  owner->koxAttrLogType()->memberDel(*owner, entity);
}

// Only the initiator can tell: the acceptor's count of the initiator's changes says which it had
// taken. At the acceptor, the initiator's release wins over an addition of this end's that crossed
// it, as any change of the initiator's does. Only this end's own members stay: one of the peer's
// that this end moved into the copy leaves it, as the peer's members do.
Entities Custody::addedUnknownToPeer(Adapter& adapter) const {
  Ptr<Entity> const entity = adapter.koxNotifierEntity();
  Entities members, unknown;
  if (entity) entity->koxAttrLogType()->appendMembers(*entity, members);
  for (Ptr<Entity> const& member : members) {
    Ptr<Adapter> const known = demuxer_.announcedAdapter(*member);
    if (known && !demuxer_.isOwn(known->entityId())) continue;
    if (entity->koxAttrLogType()->isUnknownToPeer(adapter, *member)) unknown.push_back(member);
  }
  return unknown;
}

// Does to the copy's members what the death did there: those that it took out leave the copy, and
// stay as they are. At the initiator, additions of its own that the acceptor never had stay in it,
// with the members that this end has yet to announce. The copy is this end's own.
void Custody::keepAsOwn(Entity& entity, Entities const& unknownToPeer) {
  Entities members;
  entity.koxAttrLogType()->appendMembers(entity, members);
  auto const peerKnew = [&](Ptr<Entity> const& member) {
    return demuxer_.announcedAdapter(*member) &&
           std::ranges::find(unknownToPeer, member) == unknownToPeer.end();
  };
  for (Ptr<Entity> const& member : members) {
    if (!peerKnew(member)) continue;
    entity.koxAttrLogType()->memberDel(entity, *member);
    memberRemoved(member, isNamedHere(*member));
  }
  // What it refers to, this end now refers to, and will send when it names the copy anew.
  Entities references;
  entity.koxAttrLogType()->appendReferences(entity, references);
  for (Ptr<Entity> const& reference : references) {
    Ptr<Adapter> const adapter = demuxer_.announcedAdapter(*reference);
    if (adapter && !demuxer_.isOwn(adapter->entityId())) adapter->referredToHereIs();
  }
}

// Does what the death did there: empties the copy.
void Custody::takeApartReleased(Entity& entity) {
  Entities references;
  entity.koxAttrLogType()->appendReferences(entity, references);
  empty(entity);
  for (Ptr<Entity> const& reference : references) referenceDropped(reference);
}

// The peer may still send what refers to the entities that the copy refers to.
void Custody::dropReferencesOf(Entity& entity) {
  Entities references;
  entity.koxAttrLogType()->appendReferences(entity, references);
  for (Ptr<Entity> const& reference : references) referenceDropped(reference);
}

void Custody::empty(Entity& entity) {
  Entities members;
  entity.koxAttrLogType()->appendMembers(entity, members);
  takeApart(entity);
  // A member that this end names here is its own, as the peer's copy of it was: the death there
  // took it out and left it whole.
  for (Ptr<Entity> const& member : members) memberRemoved(member, isNamedHere(*member));
}

Entities Custody::surrender() {
  Entities kept = livingStrays();
  strays_.clear();
  std::ranges::move(std::exchange(releasedWhileOwing_, {}), std::back_inserter(kept));
  moveValues(candidates_, kept);

  // What reactors and other links see of the teardown must not depend on addresses.
  std::map<std::size_t, Ptr<Entity>> inOrder;
  for (auto& [key, adopted] : std::exchange(adopted_, {})) {
    inOrder.emplace(adopted.order, std::move(adopted.entity));
  }
  for (auto& [order, entity] : inOrder) kept.push_back(std::move(entity));

  lingering_ = {};
  std::exchange(published_, {});  // These are the host's own, cycles and all.
  return kept;
}

Entities Custody::surrenderReplicas() {
  Entities roots;
  moveValues(replicas_, roots);
  return roots;
}

}  // namespace Kox::NboAttrLog
