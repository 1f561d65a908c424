/*
 * Checks the walks that collect the matching entities of a tree. Setting the root fills a queue of
 * matches, which matchDeq empties one by one until it returns null. The tests cover what counts as
 * part of the tree, very deep trees, and the same operations called by attribute name through the
 * generic interface.
 */
#include <gmock/gmock.h>

#include "tests/support/generic.h"

namespace {

using namespace Support;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

std::vector<std::string> matches(Kox::Ptr<Kox::EntityWalk> const& walk,
                                 Kox::Ptr<Kox::Entity> const& root) {
  walk->rootIs(root);
  std::vector<std::string> paths;
  while (auto const match = walk->matchDeq()) paths.emplace_back(match->uriPath().view());
  return paths;
}

TEST(Walk, MeetsEachOwnedEntityOnceAndFollowsNoReference) {
  Catalogue const lab;
  auto const elsewhere = Zorva::dirFactory("elsewhere");
  // These links are references, not ownership. The first leads back to the lab itself and the
  // others out to elsewhere, and none may add a match.
  lab.dir->contextIs(lab.dir);
  lab.dir->subdirIs("net")->contextIs(elsewhere);
  lab.dir->subdirIs("net")->testIs("dns");
  lab.suite->lastTestIs(elsewhere->testIs("stray"));
  lab.suiteRun->runIs(0, lab.scriptRun);

  auto const tests = Zorva::testWalkFactory();
  EXPECT_THAT(matches(tests, lab.dir),
              ElementsAre("/lab/subdir/net/test/dns", "/lab/test/ping", "/lab/suite/all"));
  EXPECT_THAT(matches(Zorva::runWalkFactory(), Kox::Dir::root()),
              UnorderedElementsAre("/lab/test/ping/run/7", "/lab/suite/all/run/8"));
  // Its match is still queued when the next line sets the root again, so a walk that only appended
  // would report the suite twice.
  tests->rootIs(lab.suite);  // Its match is replaced, not added to.
  EXPECT_THAT(matches(tests, lab.suite), ElementsAre("/lab/suite/all"));
  EXPECT_THAT(matches(tests, nullptr), ElementsAre());
  EXPECT_TRUE(lab.dir->reactors().empty());

  // The odd starting value shows that the verdict is written even when there is no entity.
  unsigned verdict = 9;
  EXPECT_EQ(tests->doFilter(nullptr, &verdict), 0U);
  EXPECT_EQ(verdict, 0U);
  EXPECT_EQ(tests->doFilter(lab.script, &verdict), 2U);
}

TEST(Walk, CrossesATreeOfAnyDepth) {
  // A walk, path lookup or destructor that called itself once per level could exhaust the stack at
  // this depth.
  constexpr unsigned depth = 100'000;
  Catalogue const lab;
  Kox::Ptr<Zorva::Dir> bottom = lab.dir->subdirIs("top");
  for (unsigned level = 0; level < depth; ++level) {
    // Each level gets its test before the descent and the last directory gets none, so the matches
    // number exactly depth.
    bottom->testIs("t");
    bottom = bottom->subdirIs("d");
  }
  auto const walk = Zorva::testWalkFactory();
  walk->rootIs(lab.dir->subdir("top"));
  EXPECT_EQ(walk->matchQueue().count(), depth);
  EXPECT_EQ(Kox::strepToValue<Kox::Ptr<Zorva::Dir>>(bottom->uriPath()), bottom);
}

TEST(Walk, RunsThroughItsGenericInterface) {
  Catalogue const lab;
  If const walk = Zorva::TestWalk::_fwkType()->genericIf(list({}).ptr(), false);
  call(walk, "root", Op::opSet, nullptr, genericValue(lab.dir));
  EXPECT_EQ(text(call(walk, "root", Op::opGet)), "'/lab'");
  EXPECT_EQ(text(call(walk, "match", Op::opCount)), "2");
  EXPECT_EQ(text(call(walk, "match", Op::opGet, genericValue(1U))), "'/lab/suite/all'");
  // The two matches have the keys 0 and 1, so 2 is the first that is absent.
  EXPECT_EQ(text(call(walk, "match", Op::opHasKey, genericValue(2U))), "false");
  Kox::AttributeId const match = walk->attributeId("match");
  EXPECT_EQ(text(walk->attributeIteratorConst(match).ptr()), "'/lab/test/ping'");
  EXPECT_FALSE(walk->attributeIteratorKeyConst(match, genericValue(2U)));
  EXPECT_EQ(text(walk), "<Zorva::TestWalk>");

  auto const typed = Kox::valueOf<Kox::Ptr<Kox::EntityWalk>>(walk->clone().ptr());
  // The argument true makes the generic value const, and a const one must refuse to set the root.
  EXPECT_THROW(call(genericValue(typed, true), "root", Op::opSet), Kox::ConstException);
  EXPECT_THROW(call(genericValue(Zorva::runWalkFactory(), true), "root", Op::opSet),
               Kox::ConstException);
  // The refused calls have left the queue as it was, with the script still first.
  EXPECT_EQ(typed->matchDeq(), lab.script);
}

TEST(Walk, ItsInterfaceCountsTheWalkItHoldsOnce) {
  auto const walk = Zorva::testWalkFactory();
  auto const generic = Kox::make<Zorva::TestWalk::GenericIf_>(walk.ptr(), false);
  unsigned const held = walk->references();
  // Setting the object already held must not add a reference, and setting null must give back
  // exactly one.
  generic->objIs(walk.ptr());
  EXPECT_EQ(walk->references(), held);
  generic->objIs(nullptr);
  EXPECT_EQ(walk->references(), held - 1);
  EXPECT_FALSE(generic->obj());
}

}  // namespace
