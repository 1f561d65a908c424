// The two walks: `walk->rootIs(dir)`, then `walk->matchDeq()` until it answers null.
#pragma once

#include "kox/core/cxx20.h"

#include "kox/reflection/entity_walk.h"

namespace Zorva {

// Picks the scripts and suites out of a tree.
class TestWalk : public Kox::EntityWalk {
 public:
  class _Type;
  class GenericIf_;

  static Kox::KoxType* _fwkType();
  Kox::KoxType* fwkType() const override { return _fwkType(); }
  unsigned doFilter(Kox::Ptr<Kox::Entity> const& entity, unsigned* verdict) override;
};

// Picks the runs of scripts and of suites out of a tree.
class RunWalk : public Kox::EntityWalk {
 public:
  class _Type;
  class GenericIf_;

  static Kox::KoxType* _fwkType();
  Kox::KoxType* fwkType() const override { return _fwkType(); }
  unsigned doFilter(Kox::Ptr<Kox::Entity> const& entity, unsigned* verdict) override;
};

// A new walk, held by the result alone.
Kox::Ptr<TestWalk> testWalkFactory();
Kox::Ptr<RunWalk> runWalkFactory();

}  // namespace Zorva
