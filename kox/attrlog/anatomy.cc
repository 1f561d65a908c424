#include "kox/attrlog/anatomy.h"

#include <unordered_map>

namespace Kox::NboAttrLog {
namespace {

Entities heldBy(Entity const& entity) {
  Entities held;
  entity.koxAttrLogType()->appendMembers(entity, held);
  entity.koxAttrLogType()->appendReferences(entity, held);
  return held;
}

// The suspects and their members that nothing outside that group leads to.
Entities unreachableAmong(Entities suspects) {
  // Per entity of the group, the counts on it that come from outside.
  std::unordered_map<Entity const*, unsigned> outside;
  Entities group;
  while (!suspects.empty()) {
    Ptr<Entity> entity = std::move(suspects.back());
    suspects.pop_back();
    if (!outside.try_emplace(entity.ptr()).second) continue;
    entity->koxAttrLogType()->appendMembers(*entity, suspects);
    group.push_back(std::move(entity));
  }
  for (Ptr<Entity> const& entity : group) outside[entity.ptr()] = entity->references() - 1;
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

  std::erase_if(group, [&](Ptr<Entity> const& entity) { return !outside.contains(entity.ptr()); });
  return group;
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

void takeApart(Entity& entity) {
  entity.koxAttrLogType()->clear(entity);
  entity.isNondestructingIs(false);
}

void letGo(Entities entities) noexcept {
  try {
    for (Ptr<Entity> const& entity : unreachableAmong(std::move(entities))) takeApart(*entity);
  } catch (...) {
    // A link that is closing has nobody to tell. The worst outcome is a cycle that stays.
  }
}

}  // namespace Kox::NboAttrLog
