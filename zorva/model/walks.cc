#include "zorva/model/walks.h"

#include "zorva/model/test_run.h"

namespace Zorva {

unsigned TestWalk::doFilter(Kox::Ptr<Kox::Entity> const& entity, unsigned* verdict) {
  return *verdict = dynamic_cast<Test*>(entity.ptr()) ? isMatch : noMatch;
}

unsigned RunWalk::doFilter(Kox::Ptr<Kox::Entity> const& entity, unsigned* verdict) {
  return *verdict = dynamic_cast<Test::Run*>(entity.ptr()) ? isMatch : noMatch;
}

Kox::Ptr<TestWalk> testWalkFactory() { return Kox::make<TestWalk>(); }
Kox::Ptr<RunWalk> runWalkFactory() { return Kox::make<RunWalk>(); }

}  // namespace Zorva
