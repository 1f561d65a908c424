// Who keeps the copies alive, and what happens when a death crosses a change.
#include "tests/link/fixture.h"
#include "tests/link/frames.h"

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

// Only this end's own changes keep a copy whole: the peer's reference to its entity, which this end
// took, does not.
TEST_F(Lifetime, ADeathEmptiesAHeldCopyThatOnlyThePeerReferredTo) {
  lab->subdirIs("net")->testIs("ping")->argvIs(0, "-c");
  lab->subdir("net")->contextIs(lab->subdir("net")->test("ping"));
  auto const held = cycles.keep(replicate()->subdir("net")->test("ping"));
  ASSERT_EQ(held->argv(0).view(), "-c");
  lab->subdirDel("net");
  EXPECT_EQ(settle(), "");
  EXPECT_FALSE(held->parent());
  EXPECT_EQ(held->argv(0).view(), "");
}

// While the replica has changes of its own on their way, one of them may yet name the released copy
// anew, so the copy is emptied only once they have gone without doing so.
TEST_F(Lifetime, ADeathEmptiesAHeldCopyOnceNoChangeOnItsWayNamesIt) {
  connect(Flag::alwaysDefer);
  lab->testIs("ping")->argvIs(0, "-c");
  auto const replica = replicate();
  auto const held = cycles.keep(replica->test("ping"));
  replica->subdirIs("unrelated");
  lab->testDel("ping");
  carried(*source, *mirror);
  EXPECT_EQ(held->argv(0).view(), "-c");
  EXPECT_EQ(settle(), "");
  EXPECT_FALSE(held->parent());
  EXPECT_EQ(held->argv(0).view(), "");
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

// The replica's host refers to its copy of a script as the script dies at the source, which hears
// of the reference only after its release has gone. The replica's tree leads to the copy, so the
// copy keeps the source's argument, and comes back to the source as the replica's own: whether the
// reference is a value, one in a directory that the replica has just added, a node's test or the
// test of a run that the replica publishes, and whether it was sent before the release arrived or
// waited in a flow, even inside a directory that itself waits to be announced. A run that the
// replica adds to the copy meanwhile, and has yet to send, stays with it.
TEST_F(Lifetime, AReleaseLeavesWholeTheCopyThatACrossingReferenceLeadsTo) {
  enum class Reference { context, newDirectory, node, publishedRun };
  auto const cross = [](Reference reference, Kox::FlagSet replicaFlags) {
    Ends ends;
    ends.connect(replicaFlags);
    ends.lab->testIs("ping")->argvIs(0, "-c");
    ends.lab->suiteIs("all");
    auto const replica = ends.replicate();
    Ptr<Zorva::Script> const copy = replica->test("ping");
    Ptr<Zorva::Test::Run> run;
    switch (reference) {
      case Reference::context:
        replica->contextIs(copy);
        break;
      case Reference::newDirectory:
        replica->subdirIs("mine")->contextIs(copy);
        break;
      case Reference::node:
        replica->suite("all")->nodeIs(0, copy);
        break;
      case Reference::publishedRun:
        run = ends.cycles.keep(Kox::make<Zorva::Test::Run>(1U, copy));
        ends.mirror->publish(run);
        break;
    }
    bool const waits = replicaFlags.hasAny(Flag::alwaysDefer);
    if (waits) copy->runIs(0)->exitCodeIs(7);
    Witness const original(ends.lab->test("ping"));
    ends.lab->testDel("ping");
    ASSERT_TRUE(original.sawDeath());
    ASSERT_EQ(listed(carried(*ends.source, *ends.mirror)), "3 fffffefa; 5 82");

    EXPECT_EQ(ends.settle(), "");
    EXPECT_FALSE(ends.lab->test("ping"));
    for (Link* const end : {ends.source.get(), ends.mirror.get()}) {
      auto const root = Kox::dynamicCast<Zorva::Dir>(end == ends.source.get() ? ends.lab : replica);
      Ptr<Kox::Entity> referred = root->context();
      if (reference == Reference::newDirectory && root->subdir("mine")) {
        referred = root->subdir("mine")->context();
      }
      if (reference == Reference::node && root->suite("all")->node(0)) {
        referred = root->suite("all")->node(0)->test();
      }
      if (reference == Reference::publishedRun) {
        auto const ours = end == ends.source.get()
                              ? Kox::dynamicCast<Zorva::Test::Run>(ends.source->replica(""))
                              : run;
        referred = ours ? ours->test() : nullptr;
      }
      auto const script = Kox::dynamicCast<Zorva::Script>(referred);
      ASSERT_TRUE(script);
      EXPECT_EQ(script->argv(0).view(), "-c");
      EXPECT_EQ(script->run(0) ? script->run(0)->exitCode() : -1, waits ? 7 : -1);
    }
  };
  for (Reference const reference :
       {Reference::context, Reference::newDirectory, Reference::node, Reference::publishedRun}) {
    for (bool const waits : {false, true}) {
      // A creation goes at once.
      if (waits && reference == Reference::publishedRun) {
        continue;
      }
      SCOPED_TRACE(testing::Message() << "reference " << static_cast<int>(reference)
                                      << (waits ? ", which waits in a flow" : ", sent at once"));
      cross(reference, waits ? Kox::FlagSet(Flag::alwaysDefer) : Kox::FlagSet());
    }
  }
}

// The replica refers to its copy of a run as the source takes the run out of its script and lets go
// of both. The kept run refers to the script as its test, which the replica now sends as its own:
// so the script's copy is kept too, with the source's argument.
TEST_F(Lifetime, ACopyKeptAfterItsReleaseKeepsWhatItRefersTo) {
  lab->testIs("ping")->argvIs(0, "-c");
  lab->test("ping")->runIs(0);
  auto const replica = replicate();
  replica->contextIs(replica->test("ping")->run(0));
  Ptr<Zorva::Script> script = lab->testDel("ping");
  script->runDelAll();
  script = nullptr;
  carried(*source, *mirror);
  EXPECT_EQ(settle(), "");
  for (Ptr<Zorva::Dir> const& root : {lab, replica}) {
    auto const run = Kox::dynamicCast<Zorva::Script::Run>(root->context());
    ASSERT_TRUE(run);
    auto const test = Kox::dynamicCast<Zorva::Script>(run->test());
    ASSERT_TRUE(test);
    EXPECT_EQ(test->argv(0).view(), "-c");
  }
}

// The copy that a crossing reference keeps loses the members that the source knew, as the death
// took them out there: the replica's own test in it stays linked to the source's copy of it, which
// the source's host still refers to.
TEST_F(Lifetime, ACopyKeptAfterItsReleaseLetsGoOfTheMembersThatThePeerKnew) {
  lab->subdirIs("net")->testIs("ping");
  auto const replica = replicate();
  Ptr<Zorva::Script> const own = replica->subdir("net")->testIs("own");
  ASSERT_EQ(settle(), "");
  lab->contextIs(lab->subdir("net")->test("own"));
  ASSERT_EQ(settle(), "");

  replica->subdirIs("keeper")->contextIs(replica->subdir("net"));
  lab->subdirDel("net");
  carried(*source, *mirror);
  EXPECT_EQ(settle(), "");
  Kox::dynamicCast<Zorva::Script>(lab->context())->argvIs(0, "the source's");
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(own->argv(0).view(), "the source's");
  EXPECT_FALSE(replica->subdir("keeper")->context()->parent());
}

// A host refers to its copy of the peer's directory and adds a test to it, while the peer's host
// lets go of the directory. Where the release crossed the addition, the peer's death could not take
// the test out: at the initiator the test stays in the kept copy, which goes back to the peer
// whole, and at the acceptor it goes, as the initiator's change wins. Where the peer had taken the
// addition, its death took the test out, and so it leaves the copy at either end.
TEST_F(Lifetime, AMemberAddedToAKeptCopyStaysOnlyAtTheInitiatorAndOnlyWhereTheReleaseCrossedIt) {
  auto const cross = [](bool keeperInitiates, bool releaseCrosses) {
    CycleBreaker cycles;
    auto const lab = cycles.keep(Zorva::dirFactory("lab"));
    lab->subdirIs("net")->cellIdIs(3);
    Link initiator(Link::End::initiator), acceptor(Link::End::acceptor);
    Link& source = keeperInitiates ? acceptor : initiator;
    Link& keeper = keeperInitiates ? initiator : acceptor;
    source.publish(lab);
    pump(initiator, acceptor);
    auto const replica = Kox::dynamicCast<Zorva::Dir>(keeper.replica("lab"));
    ASSERT_TRUE(replica);
    Ptr<Zorva::Dir> const copy = replica->subdir("net");

    copy->testIs("own")->argvIs(0, "mine");
    if (!releaseCrosses) {
      carried(keeper, source);
      ASSERT_TRUE(lab->subdir("net")->test("own"));
    }
    replica->contextIs(copy);
    lab->subdirDel("net");
    carried(source, keeper);
    bool const stays = keeperInitiates && releaseCrosses;
    ASSERT_EQ(copy->test("own") != nullptr, stays);

    pump(initiator, acceptor);
    EXPECT_EQ(difference(lab, replica), "");
    EXPECT_FALSE(lab->subdir("net"));
    for (Ptr<Zorva::Dir> const& root : {lab, replica}) {
      auto const kept = Kox::dynamicCast<Zorva::Dir>(root->context());
      ASSERT_TRUE(kept);
      EXPECT_EQ(kept->cellId(), 3U);
      auto const own = Kox::dynamicCast<Zorva::Script>(kept->test("own"));
      EXPECT_EQ(own ? own->argv(0).view() : "none", stays ? "mine" : "none");
    }
  };
  for (bool const keeperInitiates : {true, false}) {
    for (bool const releaseCrosses : {true, false}) {
      SCOPED_TRACE(testing::Message() << (keeperInitiates ? "the initiator" : "the acceptor")
                                      << " keeps the copy, and the release "
                                      << (releaseCrosses ? "crosses" : "follows") << " the test");
      cross(keeperInitiates, releaseCrosses);
    }
  }
}

// The initiator decides member by member: of its additions to the kept copy, the one that the
// acceptor had taken leaves it, with the directory below that it had taken too, and the one that
// crossed the release stays.
TEST_F(Lifetime, AKeptCopyKeepsOnlyTheAdditionsThatTheAcceptorNeverHad) {
  lab->subdirIs("net")->cellIdIs(3);
  Link initiator(Link::End::initiator), acceptor(Link::End::acceptor);
  acceptor.publish(lab);
  pump(initiator, acceptor);
  auto const replica = Kox::dynamicCast<Zorva::Dir>(initiator.replica("lab"));
  ASSERT_TRUE(replica);
  Ptr<Zorva::Dir> const copy = replica->subdir("net");
  copy->testIs("taken");
  copy->subdirIs("deep")->testIs("taken below");
  carried(initiator, acceptor);
  ASSERT_TRUE(lab->subdir("net")->test("taken"));
  copy->testIs("crossed")->argvIs(0, "mine");
  copy->subdir("deep")->testIs("crossed below");
  replica->contextIs(copy);
  lab->subdirDel("net");
  carried(acceptor, initiator);

  pump(initiator, acceptor);
  EXPECT_EQ(difference(lab, replica), "");
  for (Ptr<Zorva::Dir> const& root : {lab, replica}) {
    auto const kept = Kox::dynamicCast<Zorva::Dir>(root->context());
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->test("taken"));
    EXPECT_FALSE(kept->subdir("deep"));
    auto const crossed = Kox::dynamicCast<Zorva::Script>(kept->test("crossed"));
    ASSERT_TRUE(crossed);
    EXPECT_EQ(crossed->argv(0).view(), "mine");
  }
}

// An addition of the initiator's stays too where its reference waits in a flow as the release
// arrives: the copy keeps its values and the test until the flow names it anew, and then is the
// initiator's own.
TEST_F(Lifetime, AMemberAddedToACopyStaysWhileTheReferenceThatNamesItAnewWaits) {
  lab->subdirIs("net")->cellIdIs(3);
  Link initiator(Link::End::initiator, {smallestBuffer, Flag::alwaysDefer});
  Link acceptor(Link::End::acceptor);
  acceptor.publish(lab);
  pump(initiator, acceptor);
  auto const replica = Kox::dynamicCast<Zorva::Dir>(initiator.replica("lab"));
  ASSERT_TRUE(replica);
  Ptr<Zorva::Dir> const copy = replica->subdir("net");
  copy->testIs("own")->argvIs(0, "mine");
  std::string const addition = taken(initiator);
  replica->contextIs(copy);
  lab->subdirDel("net");
  carried(acceptor, initiator);
  EXPECT_TRUE(copy->test("own"));
  deliver(acceptor, addition);

  pump(initiator, acceptor);
  EXPECT_EQ(difference(lab, replica), "");
  for (Ptr<Zorva::Dir> const& root : {lab, replica}) {
    auto const kept = Kox::dynamicCast<Zorva::Dir>(root->context());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->cellId(), 3U);
    auto const own = Kox::dynamicCast<Zorva::Script>(kept->test("own"));
    EXPECT_EQ(own ? own->argv(0).view() : "none", "mine");
  }
}

// Where nothing that waits names the copy anew, it is emptied once the flows have gone: the test
// that the acceptor never had leaves it as its host's, and the link does not keep it alive.
TEST_F(Lifetime, AMemberThatTheAcceptorNeverHadLeavesACopyEmptiedAfterTheFlowsHaveGone) {
  lab->subdirIs("net")->cellIdIs(3);
  Link initiator(Link::End::initiator, {smallestBuffer, Flag::alwaysDefer});
  Link acceptor(Link::End::acceptor);
  acceptor.publish(lab);
  pump(initiator, acceptor);
  auto const replica = Kox::dynamicCast<Zorva::Dir>(initiator.replica("lab"));
  ASSERT_TRUE(replica);
  Ptr<Zorva::Dir> const copy = replica->subdir("net");
  Witness const own(copy->testIs("own"));
  std::string const addition = taken(initiator);
  replica->cellIdIs(5);
  lab->subdirDel("net");
  carried(acceptor, initiator);
  deliver(acceptor, addition);

  pump(initiator, acceptor);
  EXPECT_EQ(difference(lab, replica), "");
  EXPECT_FALSE(copy->test("own"));
  EXPECT_TRUE(own.sawDeath());
}

// The initiator adds a test to its copy of the acceptor's directory and removes the copy; the
// acceptor takes both, and the directory dies there. The release goes under an acknowledgement of
// both, so that the initiator, whose reference to its copy crossed the release, knows that the
// acceptor had the test, which the death took out there.
TEST_F(Lifetime, AReleaseTellsTheInitiatorWhatTheAcceptorHadTakenAsItLetGo) {
  lab->subdirIs("net")->cellIdIs(3);
  Link initiator(Link::End::initiator), acceptor(Link::End::acceptor);
  acceptor.publish(lab);
  pump(initiator, acceptor);
  auto const replica = Kox::dynamicCast<Zorva::Dir>(initiator.replica("lab"));
  ASSERT_TRUE(replica);
  Ptr<Zorva::Dir> const copy = replica->subdirDel("net");
  copy->testIs("own");
  carried(initiator, acceptor);
  replica->contextIs(copy);
  EXPECT_EQ(listed(carried(acceptor, initiator)), "1 86; 8000000000000005 82");
  EXPECT_FALSE(copy->test("own"));

  pump(initiator, acceptor);
  EXPECT_EQ(difference(lab, replica), "");
  auto const kept = Kox::dynamicCast<Zorva::Dir>(lab->context());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->cellId(), 3U);
  EXPECT_FALSE(kept->test("own"));
}

// The replica's reference to its copy of a directory, which crosses the directory's death, is the
// directory's own context: only that cycle keeps the copy alive, and it goes, as nothing leads to
// it.
TEST_F(Lifetime, ACopyThatOnlyItsOwnCrossingReferenceKeepsStillGoes) {
  lab->subdirIs("net");
  auto const replica = replicate();
  replica->subdir("net")->contextIs(replica->subdir("net"));
  Witness const copy(replica->subdir("net"));
  lab->subdirDel("net");
  carried(*source, *mirror);
  EXPECT_TRUE(copy.sawDeath());
  EXPECT_EQ(settle(), "");
}

// The replica makes its copy of `net` its own context, as the source lets go of `keeper`, whose
// context is `net`, and of `net`. The reference crosses the death, and the copy of `net` is kept;
// so is that of `keeper`, since the replica still owes a change that might name it. Once that has
// gone the copy of `keeper` is emptied, and only its own cycle keeps `net` alive: it goes there and
// then, without waiting for more of the source's bytes.
TEST_F(Lifetime, ACopyKeptOnlyByACopyEmptiedAfterTheFlowsHaveGoneGoesWithIt) {
  connect(Flag::alwaysDefer);
  lab->subdirIs("keeper")->contextIs(lab->subdirIs("net"));
  auto const replica = replicate();
  Witness const copy(replica->subdir("net"));
  replica->subdir("net")->contextIs(replica->subdir("net"));
  std::string const reference = taken(*mirror);
  replica->cellIdIs(5);
  lab->subdirDel("keeper");
  lab->subdirDel("net");
  carried(*source, *mirror);
  ASSERT_FALSE(copy.sawDeath());

  std::string const rest = taken(*mirror);
  EXPECT_TRUE(copy.sawDeath());
  deliver(*source, reference + rest);
  EXPECT_EQ(settle(), "");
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
