// How one change reaches the reactors, whatever they do meanwhile.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/allocations.h"
#include "tests/support/recorder.h"

namespace {

using Kox::Ptr;
using Support::once;
using Support::watchWeakly;
using Recorder = Support::Recorder<Zorva::Test>;

// Three weak reactors join one entity in the order a, b, c. change() flips saved, so that each
// call is a real change, and returns what the reactors wrote to the shared journal.
class Dispatch : public testing::Test {
 protected:
  std::string change() {
    test->savedIs(!test->saved());
    return journal.take();
  }

  Support::Journal journal;
  Ptr<Zorva::Test> test = Kox::make<Zorva::Test>("test");
  Ptr<Recorder> a = watchWeakly<Zorva::Test>(test, journal, "a.");
  Ptr<Recorder> b = watchWeakly<Zorva::Test>(test, journal, "b.");
  Ptr<Recorder> c = watchWeakly<Zorva::Test>(test, journal, "c.");
};

TEST_F(Dispatch, CallsTheListAsItWasAtTheChange) {
  Ptr<Recorder> late;
  a->reaction = once([&] {
    // b and c leave during a's turn but are still called for this change; late joins during it and
    // has to wait for the next.
    b->isRegisteredNotifieeIs(false);
    c->notifierIs(nullptr);
    late = watchWeakly<Zorva::Test>(test, journal, "late.");
  });
  EXPECT_EQ(change(), "a.saved b.saved c.saved");
  EXPECT_EQ(change(), "a.saved late.saved");
}

TEST_F(Dispatch, PassesOverAReactorThatNobodyElseHolds) {
  // The dispatch keeps a alive through its own call. Nobody else holds b when its turn comes, so b
  // is skipped.
  a->reaction = [&] { a = b = nullptr; };
  c->reaction = [&] { EXPECT_EQ(test->reactors().count(), 1U) << "each goes after its turn"; };
  EXPECT_EQ(change(), "a.saved c.saved");
}

TEST_F(Dispatch, Nests) {
  b->reaction = once([&] { test->showLogIs(true); });
  // The inner change runs through all three reactors in the middle of b's turn, before c hears of
  // the outer one.
  EXPECT_EQ(change(), "a.saved b.saved a.showLog b.showLog c.showLog c.saved");
}

TEST_F(Dispatch, HoldsTheEntityToTheEnd) {
  // This drops the last outside reference, yet b and c still hear of saved before anyone hears of
  // zero references.
  a->reaction = [&] { test = nullptr; };
  EXPECT_EQ(change(), "a.saved b.saved c.saved a.zeroReferences b.zeroReferences c.zeroReferences");
}

TEST_F(Dispatch, ReportsAnExceptionToItsReactorAndGoesOn) {
  b->reaction = [] { throw 1; };
  EXPECT_EQ(change(), "a.saved b.saved b.exception(262) c.saved");
}

TEST_F(Dispatch, EndsWhenTheReportThrows) {
  b->reaction = Support::fail;
  b->rethrows = true;
  EXPECT_THROW(test->savedIs(true), std::runtime_error);
  EXPECT_EQ(journal.take(), "a.saved b.saved b.exception(262)");
  // The value was stored before the reactors were called, so it stays although the setter throws.
  EXPECT_TRUE(test->saved());
  // One reference each: the exception has released those that the dispatch had taken.
  EXPECT_EQ(test->references() + b->references() + c->references(), 3U);
}

TEST_F(Dispatch, OfZeroReferencesIgnoresTheArgument) {
  b = c = nullptr;
  a->farewell = once(Support::fail);
  // The entity still has a reference and the argument is false, but its reactor is told all the
  // same.
  test->zeroReferencesIs(false);
  EXPECT_EQ(journal.take(), "a.zeroReferences a.exception(5)");
}

TEST_F(Dispatch, ThatFindsNoMemoryCallsNobody) {
  // Six more make nine reactors, one beyond the eight that a setter serves without allocating.
  std::vector<Ptr<Recorder>> more(6);
  for (auto& reactor : more) reactor = watchWeakly<Zorva::Test>(test, journal);
  EXPECT_THROW(
      {
        Support::Allocations const failing(1);
        test->savedIs(true);
      },
      std::bad_alloc);
  EXPECT_EQ(journal.take(), "");
  EXPECT_EQ(test->references() + a->references(), 2U);
}

TEST(Setter, AllocatesOnlyBeyondEightReactorsAndThenOnce) {
  struct Counter : Zorva::Test::Notifiee {
    void onDescription() override { ++calls; }
    unsigned calls = 0;
  };
  auto const test = Kox::make<Zorva::Test>("test");
  std::vector<Ptr<Counter>> counters;
  while (counters.size() < 40) {
    auto const& added = counters.emplace_back(Kox::make<Counter>());
    added->notifierIs(test);
    added->isRegisteredNotifieeIs(true);
    // Built before counting starts, so its own allocation is not charged to the setter.
    Kox::String8 const text = std::to_string(counters.size());

    Support::Allocations const allocations;
    test->descriptionIs(text);
    EXPECT_EQ(allocations.count(), counters.size() <= 8 ? 0U : 1U) << text << " reactors";
    // The same address shows that the entity shares the text and did not copy it.
    EXPECT_EQ(test->description().charPtr(), text.charPtr());
    // The newest reactor joined just before this change and has heard no other.
    EXPECT_EQ(added->calls, 1U);
  }
}

}  // namespace
