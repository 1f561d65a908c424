/*
 * Keeps one host's census of living entities and makes its random changes, while telling the
 * oracle what happens. `watch` enters an entity, and what it leads to, with a serial and a
 * watcher. `onChange` and `onDeath` then keep the census current, and both end in `react`, which
 * may make a further change from inside the reactor. The census holds plain pointers that keep
 * nothing alive, so a dead entity has to leave `census_`, `records_` and `focus_` before anything
 * is chosen again.
 */
#include "tests/simulation/host.h"

#include <algorithm>
#include <unordered_set>

#include "kox/attrlog/attr_log_type.h"
#include "kox/core/scope_guard.h"
#include "tests/simulation/changes.h"
#include "tests/simulation/oracle.h"
#include "tests/simulation/watchers.h"
#include "tests/support/links.h"

namespace Simulation {
namespace {

Entities heldBy(Entity const& entity) {
  Entities held;
  entity.koxAttrLogType()->appendMembers(entity, held);
  entity.koxAttrLogType()->appendReferences(entity, held);
  return held;
}

}  // namespace

std::string Host::label(Ptr<Entity> const& entity) const {
  if (!entity) return "null";
  auto const record = records_.find(entity.ptr());
  return name_ + "#" + (record == records_.end() ? "?" : std::to_string(record->second.serial)) +
         "(" + std::string(entity->fullName().view().substr(0, 60)) + ")";
}

void Host::rootIs(std::size_t position, Ptr<Entity> const& root) {
  watch(root);
  roots_[position] = root;
}

bool Host::isOwn(Entity const& entity) const {
  auto const record = records_.find(&entity);
  // A copy that the peer named counts as the host's own once `answerForAllBut` has marked it.
  return !entity.hasEntityFlag(Entity::namedByPeer) ||
         (record != records_.end() && record->second.isAnsweredFor);
}

bool Host::mayWrite(Entity const& entity) const {
  return writes_ == Writes::everything || (writes_ == Writes::ownEntities && isOwn(entity));
}

void Host::checkReactions() const {
  if (failure_) std::rethrow_exception(failure_);
}

void Host::watch(Ptr<Entity> const& entity) {
  if (!entity || entity->isDying() || records_.contains(entity.ptr())) return;
  // The record goes in before the recursion, which would otherwise run forever between an entity
  // and its parent.
  records_.emplace(entity.ptr(), Record{newWatcher(*this, *entity), ++lastSerial_});
  census_.push_back(entity.ptr());
  oracle_.watched(*this, *entity);
  watch(entity->parent());
  for (Ptr<Entity> const& held : heldBy(*entity)) watch(held);
}

Ptr<Entity> Host::anyEntity() {
  Random& random = world_.random;
  if (!handles_.empty() && random.percent(world_.keepsRemovedPercent / 3)) {
    if (Ptr<Entity> held = random.pick(handles_)) return held;
  }
  if (focus_ && !focus_->isDying() && random.percent(world_.focusPercent)) return focus_;
  Ptr<Entity> entity = wander();
  // Only an entity in the census may become the focus, since `onDeath` clears the pointer for
  // those; any other could leave it dangling.
  if (records_.contains(entity.ptr())) focus_ = entity.ptr();
  return entity;
}

Ptr<Entity> Host::wander() {
  Random& random = world_.random;
  if (census_.empty()) return nullptr;
  Ptr<Entity> entity = random.pick(roots_);
  if (!entity || random.percent(40)) {
    Entity* const any = random.pick(census_);
    return any->isDying() ? nullptr : any;
  }
  // Each round follows with a chance of 75 percent, so a walk averages three rounds; at an entity
  // that holds nothing it stays put.
  while (random.percent(75)) {
    Entities const held = heldBy(*entity);
    if (!held.empty()) entity = random.pick(held);
  }
  return entity;
}

void Host::hold(Ptr<Entity> const& entity) {
  constexpr std::size_t maxHandles = 4;
  handles_.resize(maxHandles);
  Ptr<Entity>& handle = handles_[world_.random.below(maxHandles)];
  if (world_.traces) world_.trace("hold ", label(entity), " instead of ", label(handle));
  handle = entity;
}

void Host::letGo(Entity const& entity) {
  // Told first, because dropping the last handle may destroy the entity.
  oracle_.letGo(*this, entity);
  for (Ptr<Entity>& handle : handles_) {
    if (handle.ptr() == &entity) handle = nullptr;
  }
}

Entities Host::garbage() const {
  // Handles do not count here, so an entity that just a handle keeps is garbage too, unlike in
  // `keeps`.
  Support::Survey const survey(roots_);
  std::unordered_set<Entity const*> reached;
  for (Ptr<Entity> const& entity : survey.entities()) reached.insert(entity.ptr());
  Entities others;
  for (Entity* const entity : census_) {
    if (!reached.contains(entity)) others.push_back(entity);
  }
  return others;
}

bool Host::keeps(Entity const& entity) const {
  std::unordered_set<Entity const*> seen;
  Entities kept;
  auto const note = [&](Ptr<Entity> const& next) {
    if (next && seen.insert(next.ptr()).second) kept.push_back(next);
  };
  for (Entities const* const holders : {&roots_, &handles_}) std::ranges::for_each(*holders, note);
  // Goes by index, since `note` appends to `kept` during the loop; `seen` makes it end on cycles.
  for (std::size_t next = 0; next < kept.size(); ++next) {
    if (kept[next].ptr() == &entity) return true;
    std::ranges::for_each(heldBy(*kept[next]), note);
  }
  return false;
}

Entities Host::unheld() const {
  std::unordered_set<Entity const*> held;
  for (Entities const* const holders : {&roots_, &handles_}) {
    for (Ptr<Entity> const& entity : *holders) held.insert(entity.ptr());
  }
  // Entities in a cycle hold each other, so they do not show up as unheld.
  for (Entity* const entity : census_) {
    for (Ptr<Entity> const& other : heldBy(*entity)) held.insert(other.ptr());
  }
  Entities unheld;
  for (Entity* const entity : census_) {
    if (!entity->isNondestructing() && !held.contains(entity)) unheld.push_back(entity);
  }
  return unheld;
}

Host::Serials Host::serialsOf(Entities const& entities) const {
  Serials serials;
  for (Ptr<Entity> const& entity : entities) {
    auto const record = records_.find(entity.ptr());
    if (record != records_.end()) serials.emplace_back(entity.ptr(), record->second.serial);
  }
  return serials;
}

bool Host::isAlive(std::pair<Entity const*, unsigned> const& serial) const {
  auto const record = records_.find(serial.first);
  // If serial 7 dies and serial 12 gets its address, the pair with 7 no longer counts as alive.
  return record != records_.end() && record->second.serial == serial.second;
}

// Suppose the owner has key a, the change removes it, and a reactor inside adds b through a nested
// call. That call reports {a} to {}, then {} to {b}, and sets the outer `before` to {b}, so the
// outer call does not report either again. The caller has to keep the owner alive throughout.
void Host::changeNotingRemovals(Entity& owner, std::function<void()> const& change) {
  auto const referredBy = [&] {
    Entities referred;
    owner.koxAttrLogType()->appendReferences(owner, referred);
    return serialsOf(referred);
  };
  Serials members;
  {
    // This list ends with its block, because it would otherwise keep removed members alive through
    // the change.
    Entities held;
    owner.koxAttrLogType()->appendMembers(owner, held);
    members = serialsOf(held);
  }
  Serials const referredBefore = referredBy();
  Keys before = keysOf(owner);
  // A change of the owner that this one is part of tells first what it did until now: a key that
  // it emptied may be filled again here, with another member, and that is still its emptying.
  auto const outer = std::find_if(changes_.rbegin(), changes_.rend(),
                                  [&](auto const& change) { return change.first == &owner; });
  if (outer != changes_.rend()) oracle_.changed(*this, owner, *outer->second, before);
  {
    changes_.push_back({&owner, &before});
    // Pops the entry even if the change throws. The loop over `changes_` below then meets outer
    // changes alone.
    Kox::ScopeGuard const done([this] { changes_.pop_back(); });
    change();
  }
  Keys const after = keysOf(owner);
  oracle_.changed(*this, owner, before, after);
  Serials const referredAfter = referredBy();
  for (auto const& referred : referredBefore) {
    // The pointers hold nothing, so the serial is checked before one is dereferenced.
    if (isAlive(referred) && std::ranges::find(referredAfter, referred) == referredAfter.end())
      oracle_.referenceDropped(*this, *referred.first);
  }
  for (auto const& referred : referredAfter) {
    if (std::ranges::find(referredBefore, referred) == referredBefore.end())
      oracle_.referredTo(*this, owner, *referred.first);
  }
  // A change that this one is part of did not fill or empty what this one did, but saw it so. What
  // it does after this one is its own to tell.
  for (auto const& [changed, changedBefore] : changes_) {
    if (changed == &owner) *changedBefore = after;
  }
  for (auto const& member : members) {
    if (isAlive(member) && member.first->parent() != &owner)
      records_.at(member.first).isRemovedHere = true;
  }
}

bool Host::removedHere(Entity const& entity) const {
  auto const record = records_.find(&entity);
  return record != records_.end() && record->second.isRemovedHere;
}

bool Host::collectGarbage(std::function<bool(Entity&)> const& isLetGo) {
  std::size_t const before = census_.size();
  // The list holds its entities until the loop is over, and is gone before the census is compared
  // below, so their deaths show there.
  for (Ptr<Entity> const& entity : garbage()) {
    if (!mayWrite(*entity) && !isOwn(*entity) && !(isLetGo && isLetGo(*entity))) continue;
    if (world_.traces) world_.trace("collect ", label(entity));
    changeNotingRemovals(*entity, [&] { Support::breakCyclesAt(entity); });
  }
  return census_.size() != before;
}

void Host::answerForAllBut(Entities const& trees) {
  for (Entity* const entity : census_) {
    Ptr<Entity> top = entity;
    while (top->parent()) top = top->parent();
    bool const isAnsweredFor = std::ranges::find(trees, top) == trees.end();
    Record& record = records_.at(entity);
    // The oracle hears of this just at the switch, and not for entities that the peer did not
    // name, which were the host's own already.
    if (isAnsweredFor && !record.isAnsweredFor && entity->hasEntityFlag(Entity::namedByPeer)) {
      oracle_.ownNow(*this, *entity);
    }
    record.isAnsweredFor = isAnsweredFor;
  }
}

void Host::onChange(Entity& entity) {
  oracle_.notified(*this, entity);
  for (Ptr<Entity> const& held : heldBy(entity)) watch(held);
  react(&entity);
}

void Host::onDeath(Entity const& entity) {
  world_.trace("death of ", name_, "#", records_.at(&entity).serial);
  oracle_.died(*this, entity);
  std::erase(census_, &entity);
  ++deaths_;
  records_.erase(&entity);
  if (focus_ == &entity) focus_ = nullptr;
  // Comes last, so that the change it may make cannot choose the dead entity.
  react(nullptr);
}

void Host::react(Entity* near) {
  Random& random = world_.random;
  try {
    if (mishap_ && random.below(1000) < world_.closesInReactorPerThousand) mishap_();
    if (writes_ == Writes::nothing || reactions_ == 0) return;
    if (!random.percent(world_.reactionPercent)) return;
    // Spent before the change, whose own reactors may come back here; the falling count ends such
    // a chain.
    --reactions_;
    world_.trace("in a reactor:");
    makeChange(*this, near && random.percent(50) ? near : anyEntity());
  } catch (...) {
    failure_ = std::current_exception();  // Dispatch would swallow it.
  }
}

}  // namespace Simulation
