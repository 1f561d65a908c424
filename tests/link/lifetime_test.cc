// Who keeps the copies alive, and what happens when a death crosses a change.
#include "tests/link/fixture.h"

namespace {

using namespace Support;
using Lifetime = LinkTest;
using Zorva::dirFactory;

TEST_F(Lifetime, TheLinkHoldsARootUntilItCloses) {
  Ptr<Zorva::Dir> root = dirFactory("root");
  Witness const original(root);
  source->publish(std::exchange(root, nullptr));
  pump(*source, *mirror);
  Witness const replica(mirror->replica("root"));
  EXPECT_FALSE(original.sawDeath());
  source->close();
  EXPECT_TRUE(original.sawDeath());
  EXPECT_FALSE(replica.sawDeath());
  mirror->close();
  EXPECT_TRUE(replica.sawDeath());
  EXPECT_FALSE(mirror->replica("root"));
}

TEST_F(Lifetime, ACopyLivesAsLongAsItsOriginal) {
  lab->testIs("ping")->argvIs(0, "-c");
  replicate();
  Witness const replica(copy()->test("ping"));
  Ptr<Zorva::Script> held = lab->testDel("ping");
  settle();
  EXPECT_FALSE(replica.sawDeath());

  lab->contextIs(held);
  EXPECT_EQ(settle(), "");
  lab->contextIs(nullptr);
  held = nullptr;
  EXPECT_EQ(settle(), "");
  EXPECT_TRUE(replica.sawDeath());
}

// The replica does to its copy what the death did to the original, even while its host holds it.
TEST_F(Lifetime, ADeathEmptiesTheCopyThatAHostHolds) {
  lab->subdirIs("net")->subdirIs("inner");
  lab->subdir("net")->contextIs(lab->testIs("ping"));
  auto const held = cycles.keep(replicate()->subdir("net"));
  ASSERT_TRUE(held && held->subdir("inner") && held->context());

  lab->subdirDel("net");
  EXPECT_EQ(settle(), "");
  EXPECT_FALSE(held->parent());
  EXPECT_FALSE(held->subdir("inner"));
  EXPECT_FALSE(held->context());
}

TEST_F(Lifetime, ClosingTakesApartOnlyWhatTheHostCannotReach) {
  fillSample(*lab);
  auto const held = cycles.keep(replicate()->subdir("net")->test("ping"));
  Witness const suite(copy()->suite("nightly"));
  mirror->close();
  EXPECT_TRUE(suite.sawDeath());
  EXPECT_EQ(held->run(1)->output(), "3 sent, 2 received");
  EXPECT_TRUE(held->reactors().empty());

  auto const untouched = cycles.keep(dirFactory("lab"));
  fillSample(*untouched);
  source->close();
  EXPECT_EQ(difference(untouched, lab), "");
}

// Takes hold of a copy when the entity that it hears changes or dies, as a host may in a reactor.
struct Grab : Zorva::Dir::Notifiee {
  void onTest(Kox::Name) override { held = copy; }
  void onZeroReferences() override { held = copy; }
  Zorva::Script::Run* copy = nullptr;
  Ptr<Zorva::Script::Run> held;
};

// A reactor that the teardown runs may take hold of a copy that the close has yet to take apart:
// one of the copy's own tree, or one of an entity of the host's that dies as the copy lets go of
// it. That copy, and what it leads to, stays whole.
TEST_F(Lifetime, ClosingLeavesWholeWhatAReactorTakesHoldOf) {
  for (bool const hearsOwnEntity : {false, true}) {
    SCOPED_TRACE(hearsOwnEntity ? "an entity of the host's" : "the replica");
    Ends ends;
    ends.lab->testIs("ping")->runIs(1)->argvIs(0, "-c");
    Ptr<Zorva::Dir> replica = ends.replicate();
    Ptr<Zorva::Dir> heard = replica;
    if (hearsOwnEntity) {
      heard = dirFactory("context");
      replica->contextIs(heard);
    }
    auto const grab = Kox::make<Grab>();
    grab->copy = replica->test("ping")->run(1).ptr();
    grab->isWeakReferenceIs(true);
    grab->notifierIs(heard);
    grab->isRegisteredNotifieeIs(true);
    replica = heard = nullptr;

    ends.mirror->close();
    Ptr<Zorva::Script::Run> const held = ends.cycles.keep(grab->held);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->argv(0), "-c");
    auto const script = Kox::dynamicCast<Zorva::Script>(held->test());
    ASSERT_TRUE(script);
    EXPECT_EQ(script->run(1), held);
  }
}

// The first time that it hears a subdir removed, takes hold of the directory and fills it anew, as
// a host may in a reactor: another subdir of that collection, a test of a later one and the
// context.
struct Refill : Zorva::Dir::Notifiee {
  void onSubdir(Kox::Name removed) override {
    if (held || dir->subdir(removed)) return;
    held = dir;
    other = removed == Kox::Name("a") ? "b" : "a";
    dir->subdirDel(other);
    subdir = dir->subdirIs(other);
    dir->testDel("ping");
    test = dir->testIs("ping");
    context = Kox::make<Zorva::Script>("own");
    dir->contextIs(context);
  }
  Zorva::Dir* dir = nullptr;
  Ptr<Zorva::Dir> held;
  Kox::Name other;
  Ptr<Zorva::Dir> subdir;
  Ptr<Zorva::Script> test;
  Ptr<Zorva::Script> context;
};

// A reactor that the teardown of a copy runs may lead anew to that copy, and fill it again. What it
// puts in stays: the teardown takes out only what the copy held when it began.
TEST_F(Lifetime, ClosingLeavesWhatAReactorPutsIntoACopyBeingTakenApart) {
  lab->subdirIs("a");
  lab->subdirIs("b");
  lab->testIs("ping")->runIs(1);
  auto const refill = Kox::make<Refill>();
  refill->dir = replicate().ptr();
  refill->isWeakReferenceIs(true);
  refill->notifierIs(refill->dir);
  refill->isRegisteredNotifieeIs(true);

  mirror->close();
  Ptr<Zorva::Dir> const held = cycles.keep(refill->held);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->subdir(refill->other), refill->subdir);
  EXPECT_EQ(held->test("ping"), refill->test);
  EXPECT_EQ(held->context(), refill->context);
}

TEST_F(Lifetime, ClosingAfterAFailureFreesTheCopyOfAReferencedTree) {
  auto const script = Kox::make<Zorva::Script>("elsewhere");
  lab->contextIs(script->runIs(1));
  Witness const run(replicate()->context());
  EXPECT_THROW(mirror->receive(std::array<std::byte, 40>{}), Kox::AttrLogException);
  EXPECT_FALSE(run.sawDeath());
  mirror->close();
  EXPECT_TRUE(run.sawDeath());
}

TEST_F(Lifetime, TheReplicaMayMoveTheLastReferenceToAMemberThatItRemoves) {
  lab->testIs("ping")->descriptionIs("kept by a reference");
  lab->subdirIs("holder");
  connect(Flag::alwaysDefer);
  auto const replica = replicate();
  Witness const original(lab->test("ping"));

  // The removal is owed first, and so is sent first.
  replica->cellIdIs(1);
  replica->subdir("holder")->contextIs(replica->test("ping"));
  replica->testDel("ping");
  EXPECT_EQ(settle(), "");
  EXPECT_FALSE(original.sawDeath());

  replica->subdir("holder")->contextIs(nullptr);
  EXPECT_EQ(settle(), "");
  EXPECT_TRUE(original.sawDeath());
}

TEST_F(Lifetime, AReferenceThatCrossesTheDeathOfItsTargetLeavesTheTreesEqual) {
  lab->testIs("ping");
  lab->suiteIs("all");
  auto const replica = replicate();
  replica->contextIs(replica->test("ping"));
  replica->suite("all")->nodeIs(0, replica->test("ping"));
  replica->test("ping")->savedIs(true);
  lab->testDel("ping");
  EXPECT_EQ(settle(), "");
  ASSERT_TRUE(lab->context());
  EXPECT_EQ(lab->context(), lab->suite("all")->node(0)->test());
  EXPECT_FALSE(lab->test("ping"));
}

TEST_F(Lifetime, LongTextsThatCrossLeaveBothEndsAbleToWrite) {
  auto const here = lab->testIs("dump");
  auto const there = replicate()->test("dump");
  here->descriptionIs(longText(MiB, 1));
  there->descriptionIs(longText(MiB, 2));
  pump(*source, *mirror);
  for (auto const& writer : {Ptr<Zorva::Script>(here), there}) {
    writer->descriptionIs(writer == here ? "here" : "there");
    EXPECT_EQ(settle(), "");
  }
}

}  // namespace
