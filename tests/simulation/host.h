#pragma once

#include <array>
#include <exception>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/simulation/keys.h"
#include "tests/simulation/world.h"
#include "tests/support/tree_comparison.h"

namespace Simulation {

using Kox::Entity;
using Kox::Ptr;
using Support::Entities;

// The names of the roots. A host keeps each of them, or its copy, at the same position. The last
// is a standalone run, whose test is a copy of the peer's script; a run made a root has the empty
// name.
inline constexpr std::array rootNames{"lab", "settings", "annex", ""};
inline constexpr std::size_t lab = 0, settings = 1, annex = 2, trial = 3;

class Oracle;

// One program that uses the library. It keeps a census of its entities, without holding them, and
// while it is a writer it changes them at random, from inside their reactors too.
class Host {
 public:
  enum class Writes { nothing, ownEntities, everything };

  // Tells the oracle of all that the host sees and does.
  Host(World& world, Oracle& oracle, std::string name)
      : world_(world), oracle_(oracle), name_(std::move(name)) {}
  Host(Host const&) = delete;
  Host& operator=(Host const&) = delete;

  World& world() const { return world_; }
  Oracle& oracle() const { return oracle_; }
  std::string const& name() const { return name_; }
  // For a trace.
  std::string label(Ptr<Entity> const&) const;

  // Null where the host has no such tree yet.
  Entities const& roots() const { return roots_; }
  void rootIs(std::size_t position, Ptr<Entity> const&);
  void dropRoots() { Entities(rootNames.size()).swap(roots_); }

  Writes writes() const { return writes_; }
  void writesIs(Writes writes) { writes_ = writes; }
  bool mayWrite(Entity const&) const;
  // That many more changes may be made from inside reactors.
  void reactionsIs(unsigned count) { reactions_ = count; }
  // Called, now and then, from inside a reactor. May be null.
  void mishapIs(std::function<void()> mishap) { mishap_ = std::move(mishap); }
  // Raises what a change inside a reactor raised.
  void checkReactions() const;

  // Adds the entity, and all that it leads to, to the census.
  void watch(Ptr<Entity> const&);
  // The living entities that the host knows of, oldest first.
  std::vector<Entity*> const& census() const { return census_; }
  // How many that it knew of have died.
  std::size_t deaths() const { return deaths_; }
  // Any living entity, most often one in a tree or one that was chosen lately. May be null.
  Ptr<Entity> anyEntity();
  // Keeps a handle for a while.
  void hold(Ptr<Entity> const&);
  void dropHandles() { Entities().swap(handles_); }
  // Drops every handle on the entity.
  void letGo(Entity const&);

  // The living entities that no root leads to.
  Entities garbage() const;
  // Whether a root or a handle leads to the entity: it is one, or a member, or what one refers to,
  // or a member of that.
  bool keeps(Entity const&) const;
  // The living entities that nothing here holds: no root, handle, pin or other entity. Only a link
  // can be keeping them alive.
  Entities unheld() const;
  // Makes a change of this host's to the owner, and notes which of its members that removed.
  void changeNotingRemovals(Entity& owner, std::function<void()> const& change);
  // Whether this host, rather than a peer, has taken the entity out of its owner.
  bool removedHere(Entity const&) const;
  // Whether a change of this host's is being made, from inside a reactor too.
  bool isChanging() const { return !changes_.empty(); }
  // How many changes of this host's are being made, one inside another.
  std::size_t changesUnderway() const { return changes_.size(); }
  // Breaks the cycles of the garbage that it may write or answers for, and of the copies that the
  // test says no link answers for any more. Answers whether any died.
  bool collectGarbage(std::function<bool(Entity&)> const& isLetGo = nullptr);
  // From now on, no link answers for what is alive here outside these trees.
  void answerForAllBut(Entities const& trees);

  // For the reactors.
  void onChange(Entity&);
  void onDeath(Entity const&);

 private:
  struct Record {
    Ptr<Entity::NotifieeConst> reactor;
    unsigned serial;
    bool isAnsweredFor = false;
    bool isRemovedHere = false;
  };

  // By serial, since an entity that dies may leave its address to a newcomer.
  using Serials = std::vector<std::pair<Entity const*, unsigned>>;
  Serials serialsOf(Entities const&) const;
  bool isAlive(std::pair<Entity const*, unsigned> const&) const;
  bool isOwn(Entity const&) const;
  Ptr<Entity> wander();
  void react(Entity* near);

  World& world_;
  Oracle& oracle_;
  std::string const name_;
  Writes writes_ = Writes::nothing;
  unsigned reactions_ = 0;
  // The changes being made, innermost last: each one's owner, and its keys before.
  std::vector<std::pair<Entity const*, Keys*>> changes_;
  std::function<void()> mishap_;
  std::exception_ptr failure_;
  unsigned lastSerial_ = 0;
  // Oldest first. Only this may be walked: the order of the records depends on addresses.
  std::vector<Entity*> census_;
  std::size_t deaths_ = 0;
  std::unordered_map<Entity const*, Record> records_;
  Entity* focus_ = nullptr;
  Entities handles_;
  Entities roots_{rootNames.size()};
};

}  // namespace Simulation
