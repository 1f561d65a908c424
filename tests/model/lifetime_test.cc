// How entities end, and what their reactors may do meanwhile.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/support/allocations.h"
#include "tests/support/recorder.h"

namespace {

using Kox::make;
using Kox::Ptr;
using Support::once;
using Support::watch;
using Support::watchWeakly;
using Zorva::Dir;
using Zorva::Script;
using Zorva::Suite;

// Drops the last counts on entities and checks which events follow, in what order, and what state
// reactors find. Most tests attach a weak reactor, which does not keep its notifier alive, clear
// the fixture's pointer and compare the journal. Others let reactors throw, add members or take
// new counts during the teardown, make allocations fail, or build structures too deep or too large
// for a careless one. A raw pointer in these tests is valid only while another object holds the
// entity.
class Lifetime : public testing::Test {
 protected:
  Support::Journal journal;
  Ptr<Dir> dir = Zorva::dirFactory("dir");
  Ptr<Script> script = make<Script>("script");
  Ptr<Suite> suite = make<Suite>("suite");
};

TEST_F(Lifetime, ADirectoryAnnouncesEachMemberAsItDies) {
  auto const kept = dir->suiteIs("x");
  dir->testIs("x");
  dir->subdirIs("x");
  auto const reactor = watchWeakly<Dir>(dir, journal);
  // The notifier can still be reached and named while its members are announced. `reaction` is not
  // run for `zeroReferences`, which has `farewell` instead, so no name follows that event.
  reactor->reaction = [&] { journal.add(reactor->notifier()->name().charPtr()); };
  dir = nullptr;
  EXPECT_EQ(journal.take(), "zeroReferences subdir(x) dir test(x) dir suite(x) dir");
  EXPECT_FALSE(reactor->notifier());
  // A member that someone else holds survives its owner, but without a parent.
  EXPECT_FALSE(kept->parent());
}

TEST_F(Lifetime, ValuesAndReferencesGoSilently) {
  auto const listed = make<Script::Run>(1, nullptr);
  auto suiteRun = make<Suite::Run>(1, nullptr);
  suiteRun->runIs(1, listed);
  script->argvIs(0, "x");
  auto const ofScript = watchWeakly<Script>(script, journal);
  auto const ofRun = watchWeakly<Suite::Run>(suiteRun, journal);
  script = nullptr;
  suiteRun = nullptr;
  EXPECT_EQ(journal.take(), "zeroReferences zeroReferences");
  EXPECT_EQ(listed->references(), 1U);
}

TEST_F(Lifetime, ATestLivesUntilItsRunsAreRemoved) {
  EXPECT_EQ(script->runIs(0)->test(), script);
  script->runIs(1);
  auto const reactor = watchWeakly<Script>(script, journal);
  // The two runs hold the script, so this stays valid after the pointer is cleared, until
  // `runDelAll` drops the last count.
  Script* const raw = script.ptr();
  script = nullptr;
  ASSERT_EQ(journal.take(), "");
  raw->runDelAll();
  EXPECT_EQ(journal.take(), "run(0) run(1) zeroReferences");
}

TEST_F(Lifetime, ANondestructingEntityEndsWithThatState) {
  auto const reactor = watchWeakly<Dir>(dir, journal);
  dir->isNondestructingIs(true);
  dir = nullptr;
  // The count is already zero, and the temporary pointer raises and drops it again without ending
  // the directory. Clearing the flag does end it, so `raw` must not be used afterwards.
  Dir* const raw = reactor->notifier().ptr();
  raw->isNondestructingIs(false);
  EXPECT_EQ(journal.take(), "isNondestructing isNondestructing zeroReferences");
}

TEST_F(Lifetime, AReferenceIsStoredThenTheOldOneReleasedThenNotified) {
  dir->contextIs(Zorva::dirFactory("old"));
  auto const ofDir = watch<Dir>(dir, journal);
  auto const ofContext = watchWeakly<Dir>(dir->context(), journal);
  // Runs while the old context ends, and already finds `script` in its place. The `context` event
  // comes last.
  ofContext->farewell = [&] { journal.add(dir->context()->name().charPtr()); };
  dir->contextIs(script);
  EXPECT_EQ(journal.take(), "zeroReferences script context");

  auto const listing = make<Suite::Run>(0, nullptr);
  listing->runIs(5, make<Script::Run>(1, nullptr));
  auto const ofListing = watch<Suite::Run>(listing, journal);
  auto const ofRun = watchWeakly<Script::Run>(listing->run(5), journal);
  // Removes the entry while the run it replaced is ending. It gets run 2, the new one, so the
  // journal shows the removal, "2", and then the event of the outer `runIs`.
  ofRun->farewell = [&] { journal.add(std::to_string(listing->runDel(5)->id())); };
  listing->runIs(5, make<Script::Run>(2, nullptr));
  EXPECT_EQ(journal.take(), "zeroReferences run(5) 2 run(5)");
}

TEST_F(Lifetime, ClearingAContextMayEndTheDirectory) {
  Dir* const inner = dir->subdirIs("inner").ptr();
  // Moves the fixture's count into the child, so that the directory is held only by its own
  // member. Clearing the context then ends both, but not before the `context` event is delivered.
  inner->contextIs(std::exchange(dir, nullptr));
  auto const reactor = watchWeakly<Dir>(inner, journal);
  inner->contextIs(nullptr);
  EXPECT_EQ(journal.take(), "context zeroReferences");
}

TEST_F(Lifetime, MembersAddedToADyingOwnerEndWithoutIt) {
  suite->nodeIs(5, nullptr);
  Ptr<Suite::Node> behind;
  Ptr<Suite::Run> run;
  auto const reactor = watchWeakly<Suite>(suite, journal);
  // Acts at the removal of node 5. Node 1 lies behind that position and ends without a second
  // event; runs are torn down after nodes, so run 2 is announced both as added and as removed. Its
  // test is null because the owner is already dying.
  reactor->reaction = once([&] {
    behind = reactor->notifier()->nodeIs(1, nullptr);
    run = reactor->notifier()->runIs(2);
  });
  suite = nullptr;
  EXPECT_EQ(journal.take(), "zeroReferences node(5) node(1) run(2) run(2)");
  EXPECT_FALSE(behind->parent());
  EXPECT_FALSE(run->parent());
  EXPECT_FALSE(run->test());
}

TEST_F(Lifetime, NoExceptionStopsATeardown) {
  dir->subdirIs("x");
  dir->testIs("x");
  auto const a = watchWeakly<Dir>(dir, journal, "a.");
  auto const b = watchWeakly<Dir>(dir, journal, "b.");
  // Even with `rethrows` set, an exception stops neither the other reactor's events nor the
  // removal of the remaining members.
  a->reaction = a->farewell = Support::fail;
  a->rethrows = true;
  dir = nullptr;
  EXPECT_EQ(journal.take(),
            "a.zeroReferences a.exception(5) b.zeroReferences a.subdir(x) a.exception(258) "
            "b.subdir(x) a.test(x) a.exception(262) b.test(x)");
}

TEST_F(Lifetime, NoLackOfMemoryStopsATeardown) {
  for (unsigned failing = 1; failing <= 3; ++failing) {
    dir = Zorva::dirFactory("dir");
    // Holding the members allows their parents to be checked after the directory is gone.
    Ptr<Kox::Entity> const members[] = {dir->subdirIs("x"), dir->testIs("x")};
    std::vector<Ptr<Dir::Notifiee>> reactors(9);  // So many that each pass allocates.
    for (auto& reactor : reactors) {
      reactor = make<Dir::Notifiee>();
      reactor->isWeakReferenceIs(true);
      reactor->isRegisteredNotifieeIs(true);
      reactor->notifierIs(dir);
    }
    Support::Allocations const allocations(failing);
    dir = nullptr;
    // Shows that the teardown did reach the allocation that was set to fail.
    EXPECT_GE(allocations.count(), failing);
    EXPECT_FALSE(members[0]->parent() || members[1]->parent() || reactors[0]->notifier());
  }
}

// A collection whose pass finds no memory does not silence the collections after it.
TEST_F(Lifetime, ACollectionThatFindsNoMemoryLeavesTheNextAnnounced) {
  struct Counter : Dir::Notifiee {
    // Shared by the nine reactors, each of which restarts the counter, so the failure is set for
    // the first allocation after the last of them.
    std::optional<Support::Allocations>* allocations = nullptr;
    unsigned subdirs = 0, tests = 0;
    // The next allocation is the snapshot of the first collection's pass.
    void onZeroReferences() override { allocations->emplace(1); }
    void onSubdir(Kox::Name) override { ++subdirs; }
    void onTest(Kox::Name) override { ++tests; }
  };
  std::optional<Support::Allocations> allocations;
  Ptr<Kox::Entity> const members[] = {dir->subdirIs("x"), dir->testIs("x")};
  std::vector<Ptr<Counter>> reactors(9);  // So many that each pass allocates.
  for (auto& reactor : reactors) {
    reactor = make<Counter>();
    reactor->allocations = &allocations;
    reactor->isWeakReferenceIs(true);
    reactor->isRegisteredNotifieeIs(true);
    reactor->notifierIs(dir);
  }
  dir = nullptr;
  ASSERT_TRUE(allocations);
  EXPECT_GE(allocations->count(), 1U);
  EXPECT_FALSE(members[0]->parent() || members[1]->parent());
  // The lost pass costs the `subdir` events only; both members still lose their parent.
  EXPECT_EQ(reactors[0]->subdirs, 0U);
  EXPECT_EQ(reactors[0]->tests, 1U);
}

// Deep in a tree a released object waits its turn, and so does the count that it holds.
TEST_F(Lifetime, ACountOnADyingOwnerMayBeDroppedThroughAnotherObject) {
  std::vector<Ptr<Support::Recorder<Dir>>> reactors;
  unsigned holders = 0;
  for (Ptr<Dir> at = dir; reactors.size() < 100;) {
    Ptr<Dir> const next = at->subdirIs("x");
    auto* const reactor = reactors.emplace_back(watchWeakly<Dir>(at, journal)).ptr();
    // `reactor` is captured by value because it changes with each turn of the loop.
    reactor->reaction = [&, reactor] {
      struct Holder : Dir {
        using Dir::Dir;
        ~Holder() override { EXPECT_TRUE(reactor->notifier()) << "the owner went first"; }
        Dir::Notifiee* reactor = nullptr;
      };
      auto const holder = make<Holder>("holder");
      holder->reactor = reactor;
      // Takes a new count on the dying owner. It goes when the holder is destroyed, which may be
      // later than the end of this reaction, and the owner must last until then.
      holder->contextIs(reactor->notifier());
      ++holders;
    };
    at = next;
  }
  dir = nullptr;
  EXPECT_EQ(holders, 100U);
}

// These would overflow the stack if they recursed, and never end if their work were quadratic.
TEST_F(Lifetime, LongChainsNeedNoStack) {
  constexpr unsigned depth = 100'000;
  Dir* bottom = dir.ptr();
  for (unsigned i = 0; i < depth; ++i) bottom = bottom->subdirIs("d").ptr();
  // "dir" has 3 characters and each "/subdir/d" has 9, which makes 900,003.
  EXPECT_EQ(bottom->fullName().size(), 3 + depth * std::string("/subdir/d").size());

  // Below the directories hangs as long a chain of references.
  bottom->contextIs(suite);
  for (unsigned i = 0; i < depth; ++i) {
    auto const next = make<Suite>("s");
    // Each suite is held only by a node of the one before, and the first by the lowest directory.
    // The event of the last suite therefore shows that the whole chain has ended.
    suite->lastTestIs(next);
    suite = next;
  }
  auto const reactor = watchWeakly<Suite>(std::exchange(suite, nullptr), journal);
  dir = nullptr;
  EXPECT_EQ(journal.take(), "zeroReferences");
}

TEST_F(Lifetime, AMillionMembersComeAndGo) {
  constexpr unsigned size = 1'000'000;
  auto const listed = make<Script::Run>(0, nullptr);
  auto listing = make<Suite::Run>(0, nullptr);
  for (unsigned id = 0; id < size; ++id) listing->runIs(id, listed);
  // One count for each entry and one for the local pointer. A count other than 1 after the removal
  // would mean that an entry was released twice or not at all.
  EXPECT_EQ(listed->references(), size + 1);
  listing = nullptr;
  EXPECT_EQ(listed->references(), 1U);

  for (unsigned id = 0; id < size; ++id) script->runIs(id);
  EXPECT_EQ(script->references(), size + 1);
  script->runDelAll();
  EXPECT_EQ(script->references(), 1U);

  for (unsigned id = 0; id < size; ++id) suite->nodeIs(id, script);
  EXPECT_EQ(script->references(), size + 1);
  suite = nullptr;
  EXPECT_EQ(script->references(), 1U);
}

}  // namespace
