#include "kox/attrlog/anatomy.h"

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
    for (std::size_t before = 0; before != group.size();) {
      before = group.size();
      for (Ptr<Entity> const& entity : extractUnreachable(group)) takeApart(*entity);
    }
  } catch (...) {
    // There is nobody to tell. The worst outcome is a cycle that stays.
  }
}

}  // namespace Kox::NboAttrLog
