#include "kox/attrlog/anatomy.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace Kox::NboAttrLog {
namespace {

Entities heldBy(Entity const& entity) {
  Entities held;
  entity.koxAttrLogType()->appendMembers(entity, held);
  entity.koxAttrLogType()->appendReferences(entity, held);
  return held;
}

// Takes out of a group those that nothing outside it leads to.
Entities extractUnreachable(Entities& group) {
  // Per entity of the group, the counts on it that come from outside.
  std::unordered_map<Entity const*, unsigned> outside(group.size());
  for (Ptr<Entity> const& entity : group) {
    // A copy's pin came with the original's attributes, and nobody is left to undo it.
    unsigned const pin = entity->isNondestructing() ? Entity::nondestructingBits : 0;
    outside[entity.ptr()] = entity->references() - pin - 1;
  }
  for (Ptr<Entity> const& entity : group) {
    for (Ptr<Entity> const& held : heldBy(*entity)) {
      if (auto const found = outside.find(held.ptr()); found != outside.end()) --found->second;
    }
  }

  Entities reachable;
  for (Ptr<Entity> const& entity : group) {
    if (outside[entity.ptr()] > 0) reachable.push_back(entity);
  }
  while (!reachable.empty()) {
    Ptr<Entity> const entity = std::move(reachable.back());
    reachable.pop_back();
    if (outside.erase(entity.ptr()) == 0) continue;
    for (Ptr<Entity>& held : heldBy(*entity)) reachable.push_back(std::move(held));
  }

  Entities unreachable;
  for (Ptr<Entity>& entity : std::exchange(group, {})) {
    (outside.contains(entity.ptr()) ? unreachable : group).push_back(std::move(entity));
  }
  return unreachable;
}

// Whether taking the entity apart may run the host's code, which may lead anew to what is about to
// be taken apart: its reactors may run, and so may those of what dies as it lets go. What the
// teardown holds does not die.
bool mayRunHostCode(Entity const& entity, std::unordered_set<Entity const*> const& teardown) {
  if (!entity.reactors().empty()) return true;
  return std::ranges::any_of(
      heldBy(entity), [&](Ptr<Entity> const& held) { return !teardown.contains(held.ptr()); });
}

// Takes apart what nothing outside the group leads to, and answers whether there was any. After a
// teardown that may have run the host's code, the rest is looked at again: what the host has led
// to meanwhile goes back to the group whole.
bool takeApartUnreachable(Entities& group) {
  Entities doomed = extractUnreachable(group);
  std::unordered_set<Entity const*> teardown;
  for (Entities const* const entities : {&group, &doomed}) {
    for (Ptr<Entity> const& entity : *entities) teardown.insert(entity.ptr());
  }
  std::unordered_set<Entity const*> takenApart;
  for (std::size_t next = 0; next < doomed.size();) {
    Entity& entity = *doomed[next++];
    if (!takenApart.insert(&entity).second) continue;
    bool const mayLeadAnew = mayRunHostCode(entity, teardown);
    takeApart(entity);
    if (!mayLeadAnew) continue;
    Entities unreachable = extractUnreachable(doomed);
    std::ranges::move(doomed, std::back_inserter(group));
    doomed = std::move(unreachable);
    next = 0;
  }
  return !takenApart.empty();
}

}  // namespace

Ptr<Entity> replicableParent(Entity const& entity) {
  Ptr<Entity> parent = entity.parent();
  return parent && !parent->isDying() && parent->koxAttrLogType() ? parent : nullptr;
}

Entities subtree(Entity& top) {
  Entities all{&top};
  for (std::size_t next = 0; next < all.size(); ++next) {
    Entity const& owner = *all[next];
    owner.koxAttrLogType()->appendMembers(owner, all);
  }
  return all;
}

void appendReferredCopies(Entity const& entity, Entities& copies) {
  Entities referred;
  entity.koxAttrLogType()->appendReferences(entity, referred);
  for (Ptr<Entity>& target : referred) {
    if (target->hasEntityFlag(Entity::namedByPeer)) copies.push_back(std::move(target));
  }
}

Entities withMembersAndCopies(Entities pending, EntityTest const& isLeftOut) {
  std::unordered_set<Entity const*> seen;
  Entities all;
  while (!pending.empty()) {
    Ptr<Entity> entity = std::move(pending.back());
    pending.pop_back();
    if (!seen.insert(entity.ptr()).second || (isLeftOut && isLeftOut(*entity))) continue;
    entity->koxAttrLogType()->appendMembers(*entity, pending);
    appendReferredCopies(*entity, pending);
    all.push_back(std::move(entity));
  }
  return all;
}

void takeApart(Entity& entity) {
  entity.koxAttrLogType()->clear(entity);
  entity.isNondestructingIs(false);
}

void letGo(Entities entities, EntityTest const& isInUse) noexcept {
  try {
    Entities group = withMembersAndCopies(std::move(entities), isInUse);
    // One of this end's own entities may die with them, and have been all that led to the rest.
    for (bool tookApart = true; tookApart;) tookApart = takeApartUnreachable(group);
  } catch (...) {
    // There is nobody to tell. The worst outcome is a cycle that stays.
  }
}

}  // namespace Kox::NboAttrLog
