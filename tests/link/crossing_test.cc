// Writes at both ends that cross: once both links are idle the trees are equal and linked, where
// two changes of one place crossed both ends keep the initiator's, and nothing else is lost.
#include <tuple>

#include "kox/attrlog/demuxer.h"
#include "tests/link/fixture.h"
#include "tests/link/frames.h"

namespace {

using namespace Support;

// What one call of `outgoing` offers, carried as the README does.
void carryOnce(Link& from, Link& to) {
  auto bytes = from.outgoing();
  to.receive(bytes);
  from.sent(bytes.size());
}

// The initiator publishes `lab`, and the acceptor has adopted an empty `lab` to watch it.
class Crossing : public testing::Test {
 protected:
  Crossing() {
    lab->testIs("one");
    lab->testIs("two");
    lab->suiteIs("all")->runIs(1);
    acceptor.adopt(copy);
    initiator.publish(lab);
    settle();
  }

  // Carries both ways until both links are idle, as a host would. Answers how the trees differ.
  std::string settle() {
    for (int round = 0; round < 10000; ++round) {
      if (initiator.idle() && acceptor.idle()) return difference(lab, copy);
      carryOnce(initiator, acceptor);
      carryOnce(acceptor, initiator);
    }
    return "the links never became idle";
  }

  // Each end writes before it has read what the other wrote.
  void cross() {
    std::string const fromInitiator = taken(initiator);
    std::string const fromAcceptor = taken(acceptor);
    deliver(acceptor, fromInitiator);
    deliver(initiator, fromAcceptor);
  }

  CycleBreaker cycles;
  Ptr<Zorva::Dir> lab = cycles.keep(Zorva::dirFactory("lab"));
  Ptr<Zorva::Dir> copy = cycles.keep(Zorva::dirFactory("lab"));
  Link initiator{Link::End::initiator, {smallestBuffer, {}}};
  Link acceptor{Link::End::acceptor, {smallestBuffer, {}}};
};

// A member under one key, marked with a text of its own.
struct Member {
  char const* name;
  void (*add)(Zorva::Dir&, char const* mark);
  void (*remove)(Zorva::Dir&);
  Kox::String8 (*read)(Zorva::Dir&);  // The mark, or "nothing".
  void (*mark)(Zorva::Dir&, char const*);
};

Kox::String8 orNothing(Kox::Ptr<Kox::Entity> const& member, Kox::String8 const& mark) {
  return member ? mark : Kox::String8("nothing");
}

Member const members[] = {
    {"Script", [](Zorva::Dir& lab, char const* mark) { lab.testIs("t5")->descriptionIs(mark); },
     [](Zorva::Dir& lab) { lab.testDel("t5"); },
     [](Zorva::Dir& lab) {
       auto const test = lab.test("t5");
       return orNothing(test, test ? test->description() : "");
     },
     [](Zorva::Dir& lab, char const* mark) { lab.test("t5")->descriptionIs(mark); }},
    {"Suite", [](Zorva::Dir& lab, char const* mark) { lab.suiteIs("s5")->descriptionIs(mark); },
     [](Zorva::Dir& lab) { lab.suiteDel("s5"); },
     [](Zorva::Dir& lab) {
       auto const suite = lab.suite("s5");
       return orNothing(suite, suite ? suite->description() : "");
     },
     [](Zorva::Dir& lab, char const* mark) { lab.suite("s5")->descriptionIs(mark); }},
    {"Subdir",
     [](Zorva::Dir& lab, char const* mark) {
       lab.subdirIs("d5")->testIs("in")->descriptionIs(mark);
     },
     [](Zorva::Dir& lab) { lab.subdirDel("d5"); },
     [](Zorva::Dir& lab) {
       auto const dir = lab.subdir("d5");
       return orNothing(dir, dir && dir->test("in") ? dir->test("in")->description() : "");
     },
     [](Zorva::Dir& lab, char const* mark) { lab.subdir("d5")->test("in")->descriptionIs(mark); }},
    {"Run", [](Zorva::Dir& lab, char const* mark) { lab.test("one")->runIs(5)->outputIs(mark); },
     [](Zorva::Dir& lab) { lab.test("one")->runDel(5); },
     [](Zorva::Dir& lab) {
       auto const run = lab.test("one")->run(5);
       return orNothing(run, run ? run->output() : "");
     },
     [](Zorva::Dir& lab, char const* mark) { lab.test("one")->run(5)->outputIs(mark); }},
    // Added again with another test, since a node's test is fixed.
    {"Node",
     [](Zorva::Dir& lab, char const* mark) {
       bool const again = lab.suite("all")->node(5) != nullptr;
       lab.suite("all")->nodeDel(5);
       lab.suite("all")->nodeIs(5, lab.test(again ? "two" : "one"))->pathIs(mark);
     },
     [](Zorva::Dir& lab) { lab.suite("all")->nodeDel(5); },
     [](Zorva::Dir& lab) {
       auto const node = lab.suite("all")->node(5);
       return orNothing(node, node ? node->path() : "");
     },
     [](Zorva::Dir& lab, char const* mark) { lab.suite("all")->node(5)->pathIs(mark); }},
};

class MemberCrossing : public Crossing, public testing::WithParamInterface<Member> {
 protected:
  // Once both are idle, a change at either end reaches the other.
  void expectLinked() {
    Member const& member = GetParam();
    member.mark(*copy, "later at the acceptor");
    EXPECT_EQ(settle(), "");
    EXPECT_EQ(member.read(*lab), "later at the acceptor");
    member.mark(*lab, "later at the initiator");
    EXPECT_EQ(settle(), "");
    EXPECT_EQ(member.read(*copy), "later at the initiator");
  }
};

INSTANTIATE_TEST_SUITE_P(, MemberCrossing, testing::ValuesIn(members),
                         [](auto const& info) { return std::string(info.param.name); });

// The acceptor's addition crosses the initiator's first and second: the second stands at both.
TEST_P(MemberCrossing, AMemberAddedAgainAtTheInitiatorStandsAtBoth) {
  Member const& member = GetParam();
  member.add(*lab, "the initiator's first");
  member.add(*copy, "the acceptor's");
  member.remove(*lab);
  member.add(*lab, "the initiator's second");
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(member.read(*copy), "the initiator's second");
  expectLinked();
}

// The initiator's addition crosses all that the acceptor does under the key.
TEST_P(MemberCrossing, TheInitiatorsMemberStandsAgainstTheAcceptorsAddedAgain) {
  Member const& member = GetParam();
  member.add(*lab, "the initiator's");
  member.add(*copy, "the acceptor's first");
  member.remove(*copy);
  member.add(*copy, "the acceptor's second");
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(member.read(*copy), "the initiator's");
  expectLinked();
}

// A removal at the acceptor that nothing crossed arrives, and so does an addition there after it.
TEST_P(MemberCrossing, WhatTheAcceptorDoesAfterTakingTheInitiatorsArrives) {
  Member const& member = GetParam();
  member.add(*lab, "the initiator's");
  ASSERT_EQ(settle(), "");
  member.remove(*copy);
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(member.read(*lab), "nothing");
  member.add(*copy, "the acceptor's");
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(member.read(*lab), "the acceptor's");
  expectLinked();
}

// Each host holds the member that it added. Only the initiator's is in both trees, and it is one
// entity there: later changes to it cross over both ways.
TEST_F(Crossing, MembersThatBothHostsHoldLeaveOneLinkedMember) {
  auto const initiators = lab->testIs("t0");
  initiators->runIs(2);
  auto const acceptors = copy->testIs("t0");
  acceptors->runIs(2);
  ASSERT_EQ(settle(), "");
  EXPECT_EQ(lab->test("t0"), initiators);
  EXPECT_NE(copy->test("t0"), acceptors);
  EXPECT_FALSE(acceptors->parent());

  copy->test("t0")->savedIs(true);
  acceptors->showLogIs(true);  // Out of the tree, it goes with its member.
  lab->test("t0")->argvIs(0, "from the initiator");
  EXPECT_EQ(settle(), "");
  EXPECT_TRUE(initiators->saved());
  EXPECT_FALSE(initiators->showLog());
  EXPECT_EQ(copy->test("t0")->argv(0), "from the initiator");
  acceptors->runDelAll();
  initiators->runDelAll();
}

// The acceptor fills the key, empties it and fills it again, while the initiator's host holds
// its own member under it.
TEST_F(Crossing, AHeldMemberStandsAgainstTheAcceptorsRemovalAndAdditions) {
  auto const initiators = lab->testIs("t0");
  copy->testIs("t0")->descriptionIs("first");
  copy->testDel("t0");
  copy->testIs("t0")->descriptionIs("second");
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(lab->test("t0"), initiators);
  ASSERT_TRUE(copy->test("t0"));
  EXPECT_EQ(copy->test("t0")->description(), "");
  initiators->descriptionIs("linked");
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(copy->test("t0")->description(), "linked");
}

// A value that both ends set, the last that each set.
struct Value {
  char const* name;
  void (*set)(Zorva::Dir&, unsigned round);
  std::string (*read)(Zorva::Dir&);
};

Kox::String8 textOf(unsigned round, std::size_t size) {
  return Kox::String8(std::string(size, static_cast<char>('a' + round % 26)));
}

Value const values[] = {
    {"Attribute",
     [](Zorva::Dir& lab, unsigned round) { lab.test("one")->run(1)->passCountIs(round); },
     [](Zorva::Dir& lab) { return std::to_string(lab.test("one")->run(1)->passCount()); }},
    {"Reference",
     [](Zorva::Dir& lab, unsigned round) { lab.contextIs(lab.test("one")->run(round % 9 + 1)); },
     [](Zorva::Dir& lab) {
       return std::to_string(Kox::dynamicCast<Zorva::Test::Run>(lab.context())->id());
     }},
    {"ArgvEntry",
     [](Zorva::Dir& lab, unsigned round) { lab.test("one")->argvIs(3, std::to_string(round)); },
     [](Zorva::Dir& lab) { return std::string(lab.test("one")->argv(3).view()); }},
    {"ArgvRemoval",
     [](Zorva::Dir& lab, unsigned round) {
       if (round % 2) {
         lab.test("one")->argvIs(3, std::to_string(round));
       } else {
         lab.test("one")->argvDel(3);
       }
     },
     [](Zorva::Dir& lab) { return std::string(lab.test("one")->argv(3).view()); }},
    {"RunEntry",
     [](Zorva::Dir& lab, unsigned round) {
       lab.suite("all")->run(1)->runIs(1, lab.test("one")->run(round));
     },
     [](Zorva::Dir& lab) {
       auto const run = lab.suite("all")->run(1)->run(1);
       return run ? std::to_string(run->id()) : "none";
     }},
    {"Text",
     [](Zorva::Dir& lab, unsigned round) { lab.test("one")->descriptionIs(textOf(round, 10)); },
     [](Zorva::Dir& lab) { return std::string(lab.test("one")->description().view(), 0, 1); }},
    // Long enough to travel in many chunks, so that chunks of both cross.
    {"LongText",
     [](Zorva::Dir& lab, unsigned round) {
       lab.test("one")->descriptionIs(textOf(round, 200 * KiB));
     },
     [](Zorva::Dir& lab) {
       auto const text = lab.test("one")->description();
       return text.size() == 200 * KiB ? std::string(text.view(), 0, 1) : "cut";
     }},
};

class ValueCrossing : public Crossing, public testing::WithParamInterface<Value> {
 protected:
  ValueCrossing() {
    for (unsigned id = 1; id <= 16; ++id) lab->test("one")->runIs(id);
    settle();
  }
};

INSTANTIATE_TEST_SUITE_P(, ValueCrossing, testing::ValuesIn(values),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_P(ValueCrossing, TheInitiatorsStandsAtBoth) {
  Value const& value = GetParam();
  value.set(*lab, 3);
  value.set(*copy, 4);
  cross();
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(value.read(*copy), value.read(*lab));

  // Nothing is left waiting at either end: each end's next change arrives.
  value.set(*copy, 5);
  EXPECT_EQ(settle(), "");
  value.set(*lab, 6);
  EXPECT_EQ(settle(), "");
  std::string const sixth = value.read(*lab);
  value.set(*copy, 5);
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(value.read(*lab), value.read(*copy));
  EXPECT_NE(value.read(*lab), sixth);
}

// Rounds in which both ends change a value and bytes cross in pieces: where both changed, the
// initiator's last stands.
TEST_P(ValueCrossing, ManyRoundsEndWithTheInitiatorsLast) {
  Value const& value = GetParam();
  for (unsigned round = 1; round <= 6; ++round) {
    value.set(*copy, 2 * round);
    value.set(*lab, 2 * round + 1);
    std::string const initiators = value.read(*lab);
    for (std::size_t piece : {std::size_t{7}, std::size_t{100}}) {
      carry(initiator, acceptor, piece);
      carry(acceptor, initiator, piece);
    }
    EXPECT_EQ(settle(), "");
    EXPECT_EQ(value.read(*copy), initiators) << round;
  }
}

// Message by message: the acceptor's change that crossed the initiator's is skipped there, and
// one that the acceptor makes after taking the initiator's is applied.
TEST_F(Crossing, TheAcceptorSaysHowManyChangesItHadTakenBeforeItsOwn) {
  auto const ping = lab->test("one");
  Journal journal;
  auto const watcher = Support::watch<Zorva::Script>(ping, journal);
  ping->descriptionIs("initiator's");
  copy->test("one")->descriptionIs("acceptor's");
  std::string const fromInitiator = taken(initiator);
  std::string const fromAcceptor = taken(acceptor);
  EXPECT_EQ(listed(fromAcceptor), "5 102");  // It has taken nothing since it last said so.

  journal.take();
  deliver(initiator, fromAcceptor);
  EXPECT_EQ(journal.take(), "");
  EXPECT_EQ(ping->description(), "initiator's");
  deliver(acceptor, fromInitiator);
  EXPECT_EQ(copy->test("one")->description(), "initiator's");

  copy->test("one")->descriptionIs("acceptor's, later");
  std::string const later = taken(acceptor);
  EXPECT_EQ(listed(later), "1 86; 5 102");
  deliver(initiator, later);
  EXPECT_EQ(journal.take(), "description");
  EXPECT_EQ(ping->description(), "acceptor's, later");
  EXPECT_EQ(settle(), "");
}

// A transfer of the acceptor's that is on its way while the initiator's host adds to the same
// collection: the end of the transfer spares what the initiator added, and the acceptor takes it.
TEST_F(Crossing, TheInitiatorsSweepSparesWhatItAddedMeanwhile) {
  auto const theirs = cycles.keep(Zorva::dirFactory("theirs"));
  for (int count = 0; count < 3000; ++count) theirs->testIs(std::to_string(count));
  acceptor.publish(theirs);
  carry(acceptor, initiator, 4000);
  auto const replica = Kox::dynamicCast<Zorva::Dir>(initiator.replica("theirs"));
  ASSERT_TRUE(replica);
  Kox::Name const arrived = replica->testIteratorConst().key();
  replica->testIs("mine")->descriptionIs("the initiator's");
  replica->testDel(arrived);
  theirs->testIs("late");

  EXPECT_EQ(settle(), "");
  EXPECT_EQ(difference(theirs, replica), "");
  EXPECT_EQ(theirs->test("mine")->description(), "the initiator's");
  EXPECT_FALSE(theirs->test(arrived));
  EXPECT_TRUE(replica->test("late"));
}

// The acceptor lets go of a test while the initiator's host adds a node for it to a suite whose
// transfer from the acceptor is on its way, before or after the transfer's begin marker has gone.
// The acceptor answers unknown for the node, and the rest of the transfer arrives before the
// initiator has announced the node afresh. The node is a change of the key that the initiator
// still has to send: neither the acceptor's node under that key nor the end marker takes it out,
// and it stands at both ends.
class AnnouncedAfresh : public Crossing, public testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(, AnnouncedAfresh, testing::Bool(),
                         [](testing::TestParamInfo<bool> const& info) {
                           return info.param ? "AfterTheBeginMarker" : "BeforeTheBeginMarker";
                         });

TEST_P(AnnouncedAfresh, TheInitiatorsNodeStands) {
  bool const afterTheBeginMarker = GetParam();
  auto const theirs = cycles.keep(Zorva::dirFactory("theirs"));
  theirs->testIs("gone");
  auto const suite = theirs->suiteIs("all");
  suite->descriptionIs(textOf(0, 200 * KiB));  // It comes before the nodes, in several pieces.
  suite->nodeIs(1, nullptr)->pathIs("the acceptor's");
  for (unsigned id = 2; id <= 3000; ++id) suite->nodeIs(id, nullptr);
  acceptor.publish(theirs);
  Ptr<Zorva::Dir> replica;
  while (!replica || !replica->suite("all")) {
    ASSERT_NE(carry(acceptor, initiator), 0U);
    replica = Kox::dynamicCast<Zorva::Dir>(initiator.replica("theirs"));
  }
  auto const copyOfSuite = replica->suite("all");
  ASSERT_FALSE(copyOfSuite->node(1));

  theirs->testDel("gone");
  copyOfSuite->nodeIs(1, replica->test("gone"))->pathIs("the initiator's");
  while (afterTheBeginMarker && !copyOfSuite->node(2)) {
    ASSERT_NE(carry(acceptor, initiator), 0U);
  }
  ASSERT_NE(carry(initiator, acceptor), 0U);
  ASSERT_FALSE(copyOfSuite->node(3000));
  while (carry(acceptor, initiator) != 0) {
  }

  EXPECT_EQ(settle(), "");
  EXPECT_EQ(difference(theirs, replica), "");
  ASSERT_TRUE(suite->node(1));
  EXPECT_EQ(suite->node(1)->path(), "the initiator's");
  EXPECT_TRUE(copyOfSuite->node(3000));
}

// A host whose reactor puts a run back as soon as its own run 20 leaves. At the acceptor, the
// initiator's addition of run 20 takes it out, and the run put back is a change made after taking
// that: it stands at both. At the initiator, the acceptor's addition crossed its own and is
// skipped, so the reactor has nothing to put back.
struct PutBack : Zorva::Script::Notifiee {
  void onRun(unsigned key) override {
    auto const ping = notifier();
    if (key != 20 || ping->run(20) || std::exchange(hasPutBack, true)) return;
    ping->runIs(20)->outputIs("put back");
  }
  bool hasPutBack = false;
};

class PuttingBack : public Crossing, public testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(, PuttingBack, testing::Bool(),
                         [](testing::TestParamInfo<bool> const& info) {
                           return info.param ? "AtTheInitiator" : "AtTheAcceptor";
                         });

TEST_P(PuttingBack, AReactorsMemberMadeAfterTheInitiatorsStands) {
  bool const atTheInitiator = GetParam();
  auto const reactor = Kox::make<PutBack>();
  reactor->notifierIs((atTheInitiator ? lab : copy)->test("one"));
  reactor->isRegisteredNotifieeIs(true);
  lab->test("one")->runIs(20)->outputIs("the initiator's");
  copy->test("one")->runIs(20)->outputIs("the acceptor's");

  cross();
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(reactor->hasPutBack, !atTheInitiator);
  EXPECT_EQ(lab->test("one")->run(20)->output(), atTheInitiator ? "the initiator's" : "put back");
  reactor->notifierIs(nullptr);
}

// A host whose reactor adds a run once as run 20 leaves: run 20 again, which it then takes out as
// it arrives, or another.
struct AddsAsItLeaves : Zorva::Script::Notifiee {
  explicit AddsAsItLeaves(unsigned added) : added(added) {}
  void onRun(unsigned key) override {
    auto const ping = notifier();
    if (key != 20) return;
    if (!ping->run(20) && !std::exchange(hasAdded, true)) ping->runIs(added);
    if (added == 20 && ping->run(20) && hasAdded && !std::exchange(hasTakenOut, true)) {
      ping->runDel(20);
    }
  }
  unsigned const added;
  bool hasAdded = false;
  bool hasTakenOut = false;
};

// The peer's addition of run 20 takes out the run that an end's host has under the key, and that
// end's reactor adds a run, which it writes at once or, at an initiator that defers, leaves in its
// flow: a change made after taking the addition. Run 20 put back and taken out again leaves the key
// empty at both ends, not the peer's run, which its host still holds, at one of them; the peer's
// run stands beside another run. At the acceptor, the initiator's addition crosses the acceptor's
// own; at the initiator, an acceptor that defers replaces the run that both ends knew with one
// addition.
TEST(ReactorAsTheMemberLeaves, MakesAChangeAfterThePeersAdditionThatStandsAtBoth) {
  struct Case {
    bool atTheInitiator;
    bool initiatorDefers;
    bool acceptorDefers;
  };
  for (auto const [atTheInitiator, initiatorDefers, acceptorDefers] :
       {Case{false, false, false}, Case{false, false, true}, Case{true, false, true},
        Case{true, true, true}}) {
    for (unsigned const added : {20, 21}) {
      SCOPED_TRACE(testing::Message() << atTheInitiator << " " << initiatorDefers << " "
                                      << acceptorDefers << " " << added);
      CycleBreaker cycles;
      auto const lab = cycles.keep(Zorva::dirFactory("lab"));
      lab->testIs("one");
      if (atTheInitiator) lab->test("one")->runIs(20)->outputIs("known to both");
      Link initiator(Link::End::initiator);
      Link acceptor(Link::End::acceptor, {smallestBuffer, acceptorDefers ? Flag::alwaysDefer : 0});
      initiator.publish(lab, initiatorDefers ? Flag::alwaysDefer : 0);
      pump(initiator, acceptor);
      auto const copy = Kox::dynamicCast<Zorva::Dir>(acceptor.replica("lab"));
      auto const reactor = Kox::make<AddsAsItLeaves>(added);
      reactor->notifierIs((atTheInitiator ? lab : copy)->test("one"));
      reactor->isRegisteredNotifieeIs(true);

      Ptr<Zorva::Script::Run> peers;
      if (atTheInitiator) {
        copy->test("one")->runDel(20);
        peers = copy->test("one")->runIs(20);
        peers->outputIs("the peer's");
        deliver(initiator, taken(acceptor));
      } else {
        peers = lab->test("one")->runIs(20);
        peers->outputIs("the peer's");
        copy->test("one")->runIs(20)->outputIs("the acceptor's");
        std::string const fromInitiator = taken(initiator);
        // A deferring acceptor's run is still in its flow as the initiator's arrives.
        if (!acceptorDefers) deliver(initiator, taken(acceptor));
        deliver(acceptor, fromInitiator);
      }
      EXPECT_TRUE(reactor->hasAdded);
      pump(initiator, acceptor);
      EXPECT_EQ(difference(lab, copy), "");
      auto const run = lab->test("one")->run(20);
      EXPECT_EQ(run ? std::string(run->output().view()) : "no run",
                added == 20 ? "no run" : "the peer's");
      reactor->notifierIs(nullptr);
      for (auto const& end : {lab, copy}) end->test("one")->runDelAll();
    }
  }
}

// The first transfer is cut anywhere, and both hosts add a suite under one key: the initiator's
// stands at both, however much of the transfer the acceptor had; before any of it, the acceptor's
// addition to its adopted tree is discarded.
TEST(FirstTransfer, AnAdditionThatCrossesItLeavesTheInitiatorsAtBoth) {
  for (std::size_t const cut : {0, 60, 120, 181, 240, 400, 100000}) {
    SCOPED_TRACE(cut);
    CycleBreaker cycles;
    auto const lab = cycles.keep(Zorva::dirFactory("lab"));
    auto const copy = cycles.keep(Zorva::dirFactory("lab"));
    lab->testIs("one")->runIs(1);
    Link initiator(Link::End::initiator), acceptor(Link::End::acceptor);
    acceptor.adopt(copy);
    initiator.publish(lab);
    carry(initiator, acceptor, cut);
    lab->suiteIs("s1")->descriptionIs("the initiator's");
    copy->suiteIs("s1")->descriptionIs("the acceptor's");
    pump(initiator, acceptor);
    EXPECT_EQ(difference(lab, copy), "");
    EXPECT_EQ(copy->suite("s1")->description(), "the initiator's");
    lab->test("one")->runDelAll();
    copy->test("one")->runDelAll();
  }
}

// The adopter is the initiator here, and its host announces, while the transfer arrives, a test
// that it had made before. Where the announcement goes, the test holds what no flow has sent, so
// it goes whole.
TEST(FirstTransfer, AMemberMadeBeforeItsAnnouncementArrivesWithWhatItHolds) {
  for (std::size_t const cut : {0, 60, 120, 181, 240, 400, 100000}) {
    SCOPED_TRACE(cut);
    CycleBreaker cycles;
    auto const lab = cycles.keep(Zorva::dirFactory("lab"));
    auto const copy = cycles.keep(Zorva::dirFactory("lab"));
    lab->testIs("one")->runIs(1);
    lab->suiteIs("all");
    copy->testIs("t9")->argvIs(0, "mine");
    Link initiator(Link::End::initiator), acceptor(Link::End::acceptor);
    initiator.adopt(copy);
    acceptor.publish(lab);
    carry(acceptor, initiator, cut);
    copy->testNotify("t9");
    pump(initiator, acceptor);
    EXPECT_EQ(difference(lab, copy), "");
    auto const test = lab->test("t9");
    if (test) {
      EXPECT_EQ(test->argv(0), "mine");
    }
    // Here the transfer has begun, and it has yet to send the tests.
    EXPECT_TRUE(cut != 181 || test);
  }
}

// A host whose reactor, as one of its suites leaves, announces the other again.
struct AnnouncesTheOther : Zorva::Dir::Notifiee {
  void onSuite(Kox::Name key) override {
    auto const lab = notifier();
    Kox::Name const other(key == "k0" ? "k1" : "k0");
    if (lab->suite(key) || !lab->suite(other) || std::exchange(hasAnnounced, true)) return;
    lab->suiteNotify(other);
    announced = other;
  }
  bool hasAnnounced = false;
  Kox::Name announced;
};

// While the first transfer arrives, the acceptor's host adds suites k0 and k1 and describes them,
// before the pass over the suites begins. The initiator skips the additions, which crossed the
// pass, and the descriptions of suites that it does not have. As the pass's end takes one suite out
// at the acceptor, a reactor announces the other again, a change made after taking the pass, which
// stands at both: the initiator answers unknown for the identifier that it skipped, and the
// acceptor names that suite anew and sends all of it.
TEST(FirstTransfer, AMemberThatTheInitiatorSkippedAndTheAcceptorAnnouncesAgainComesWhole) {
  using Kox::NboAttrLog::Message;
  CycleBreaker cycles;
  auto const lab = cycles.keep(Zorva::dirFactory("lab"));
  auto const copy = cycles.keep(Zorva::dirFactory("lab"));
  lab->testIs("one");
  Link initiator{Link::End::initiator, {smallestBuffer, {}}};
  Link acceptor{Link::End::acceptor, {smallestBuffer, {}}};
  acceptor.adopt(copy);
  initiator.publish(lab);
  std::vector<Frame> const frames = Fuzz::framesOf(taken(initiator));
  std::size_t const begin =
      markerOf(frames, Zorva::Dir::Attr::suite, Kox::StreamAdapter::attrTransactionBegin);
  ASSERT_LT(begin, frames.size());
  for (std::size_t at = 0; at < begin; ++at) tell(acceptor, frames[at]);
  auto const reactor = Kox::make<AnnouncesTheOther>();
  reactor->notifierIs(copy);
  reactor->isRegisteredNotifieeIs(true);
  for (char const* const name : {"k0", "k1"}) copy->suiteIs(name)->descriptionIs(name);
  std::string const fromAcceptor = taken(acceptor);
  for (std::size_t at = begin; at < frames.size(); ++at) tell(acceptor, frames[at]);
  reactor->notifierIs(nullptr);
  ASSERT_TRUE(reactor->hasAnnounced);

  deliver(initiator, fromAcceptor);
  deliver(initiator, taken(acceptor));
  std::vector<Frame> const answered = Fuzz::framesOf(carried(initiator, acceptor));
  EXPECT_EQ(std::ranges::count(answered, Message::unknown, &Frame::number), 1);
  pump(initiator, acceptor);
  EXPECT_EQ(difference(lab, copy), "");
  auto const suite = lab->suite(reactor->announced);
  ASSERT_TRUE(suite);
  EXPECT_EQ(suite->description(), reactor->announced);
}

// The count can neither fall nor pass what the initiator has sent.
TEST_F(Crossing, AnAcknowledgementThatFallsOrRunsAheadIsRefused) {
  auto const acknowledgement = [](std::uint64_t count) {
    return Frame{Kox::NboAttrLog::logId.value(), Kox::NboAttrLog::Message::acknowledgement,
                 Fuzz::bytesOf(count)};
  };
  lab->test("one")->savedIs(true);
  std::string const change = taken(initiator);
  deliver(acceptor, change);
  std::vector<Frame> const frames = Fuzz::framesOf(taken(acceptor));
  ASSERT_EQ(frames.size(), 1U);
  ASSERT_EQ(frames[0].number, Kox::NboAttrLog::Message::acknowledgement);
  std::uint64_t const count = Fuzz::wordAt<std::uint64_t>(frames[0].payload, 0);
  tell(initiator, frames[0]);
  EXPECT_THAT(raised<Kox::AttrLogException>([&] { tell(initiator, acknowledgement(count - 1)); }),
              testing::HasSubstr("the acceptor acknowledged"));

  Link other(Link::End::initiator);
  other.publish(cycles.keep(Zorva::dirFactory("other")));
  other.outgoing();
  EXPECT_THAT(raised<Kox::AttrLogException>([&] { tell(other, acknowledgement(1000)); }),
              testing::HasSubstr("the acceptor acknowledged 1000 changes"));
}

// The initiator's change still waits in its flow when the acceptor's arrives, and it stands.
TEST(Owed, AChangeThatTheInitiatorHasYetToSendStands) {
  struct Case {
    char const* name;
    void (*set)(Zorva::Dir&, char const*);
    std::string (*read)(Zorva::Dir&);
  };
  for (Case const &one : {
           Case{
               "a value",
               [](Zorva::Dir&lab, char const*mark) {
                 lab.test("one")->run(1)->passCountIs(std::string_view(mark).size());
               },
               [](Zorva::Dir&lab) { return std::to_string(lab.test("one")->run(1)->passCount()); }},
           // Its first chunk goes at once, and the rest waits.
           Case{"a long text",
                [](Zorva::Dir&lab, char const*mark) {
                  lab.test("one")->descriptionIs(std::string(100 * KiB, mark[0]));
                },
                [](Zorva::Dir&lab) {
                  auto const text = lab.test("one")->description();
                  return std::to_string(text.size()) + std::string(text.view(), 0, 1);
                }},
       }) {
    SCOPED_TRACE(one.name);
    CycleBreaker cycles;
    auto const lab = cycles.keep(Zorva::dirFactory("lab"));
    lab->testIs("one")->runIs(1);
    Link initiator(Link::End::initiator), acceptor(Link::End::acceptor);
    initiator.publish(lab, Flag::alwaysDefer);
    pump(initiator, acceptor);
    auto const copy = Kox::dynamicCast<Zorva::Dir>(acceptor.replica("lab"));

    one.set(*lab, "initiator's");
    one.set(*copy, "acceptor's, shorter");
    deliver(initiator, taken(acceptor));
    EXPECT_EQ(one.read(*lab), [&] {
      auto const expected = cycles.keep(Zorva::dirFactory("lab"));
      expected->testIs("one")->runIs(1);
      one.set(*expected, "initiator's");
      return one.read(*expected);
    }());
    pump(initiator, acceptor);
    EXPECT_EQ(difference(lab, copy), "");
    lab->test("one")->runDelAll();
    copy->test("one")->runDelAll();
  }
}

// The acceptor's host changes a collection and its members while the initiator's first pass over
// it arrives, before or after its begin marker. The pass changes every key from that marker on,
// and each member's own transfer follows it: what the acceptor added waits for the end of the pass,
// which removes it, and a member that the pass has sent or is yet to send is the initiator's.
TEST(FirstPass, WhatTheAcceptorChangesMeanwhileGivesWayToIt) {
  for (bool const afterBegin : {false, true}) {
    SCOPED_TRACE(afterBegin ? "after the begin marker" : "before the begin marker");
    CycleBreaker cycles;
    auto const lab = cycles.keep(Zorva::dirFactory("lab"));
    auto const copy = cycles.keep(Zorva::dirFactory("lab"));
    for (int count = 0; count < 3000; ++count) {
      lab->testIs("t" + std::to_string(count))->descriptionIs("the initiator's");
    }
    Link initiator{Link::End::initiator, {smallestBuffer, {}}};
    Link acceptor{Link::End::acceptor, {smallestBuffer, {}}};
    acceptor.adopt(copy);
    initiator.publish(lab);

    std::vector<Frame> const frames = Fuzz::framesOf(taken(initiator));
    std::size_t const begin =
        markerOf(frames, Zorva::Dir::Attr::test, Kox::StreamAdapter::attrTransactionBegin);
    ASSERT_LT(begin + 10, frames.size());
    std::size_t const delivered = afterBegin ? begin + 4 : begin;
    auto const keyOf = [](Frame const& frame) {
      return Kox::Name(frame.payload.substr(4, Fuzz::wordAt<std::uint32_t>(frame.payload, 0)));
    };
    Kox::Name const passed = keyOf(frames[begin + 2]);
    Kox::Name const coming = keyOf(frames.back());
    for (std::size_t at = 0; at < delivered; ++at) tell(acceptor, frames[at]);

    copy->testIs("absent")->descriptionIs("the acceptor's");
    copy->testIs(coming)->descriptionIs("the acceptor's");
    if (afterBegin) copy->test(passed)->descriptionIs("the acceptor's");
    deliver(initiator, taken(acceptor));
    for (std::size_t at = delivered; at < frames.size(); ++at) tell(acceptor, frames[at]);
    pump(initiator, acceptor);

    EXPECT_EQ(difference(lab, copy), "");
    EXPECT_EQ(lab->test(coming)->description(), "the initiator's");
    EXPECT_FALSE(lab->test("absent"));
    EXPECT_EQ(lab->test(passed)->description(), "the initiator's");
  }
}

// Before the initiator's first pass over the tests arrives, the acceptor's host adds a script and
// a run of it, under a key that the pass would reach last, and later takes the run out. The
// initiator skips the script, which the pass crosses, and answers unknown for it as the run's
// addition names it. That answer comes while the pass arrives: the acceptor names the script anew
// only once the pass has decided its key, and the pass's end takes the script out at both. Named
// anew at once, the script's addition would cross the pass too, and with nothing in the script to
// draw another unknown, it would stay at the acceptor alone.
TEST(FirstPass, AMemberAnsweredUnknownMeanwhileWaitsForItsEnd) {
  CycleBreaker cycles;
  auto const lab = cycles.keep(Zorva::dirFactory("lab"));
  auto const copy = cycles.keep(Zorva::dirFactory("lab"));
  for (int count = 0; count <= 3000; ++count) lab->testIs("t" + std::to_string(count));
  Kox::Name last;
  for (auto it = lab->testIteratorConst(); it; it.advance()) last = it.key();
  lab->testDel(last);
  Link initiator{Link::End::initiator, {smallestBuffer, {}}};
  Link acceptor{Link::End::acceptor, {smallestBuffer, {}}};
  acceptor.adopt(copy);
  initiator.publish(lab);

  std::vector<Frame> const frames = Fuzz::framesOf(taken(initiator));
  std::size_t const begin =
      markerOf(frames, Zorva::Dir::Attr::test, Kox::StreamAdapter::attrTransactionBegin);
  ASSERT_LT(begin, frames.size());
  for (std::size_t at = 0; at < begin; ++at) tell(acceptor, frames[at]);
  copy->testIs(last)->runIs(1);
  std::string const fromAcceptor = taken(acceptor);
  for (std::size_t at = begin; at < frames.size(); ++at) tell(acceptor, frames[at]);
  copy->test(last)->runDelAll();

  deliver(initiator, fromAcceptor);
  std::vector<Frame> const answered = Fuzz::framesOf(taken(initiator));
  auto const unknown =
      std::ranges::find(answered, Kox::NboAttrLog::Message::unknown, &Frame::number);
  ASSERT_NE(unknown, answered.end());
  std::vector<Frame> const before(answered.begin(), unknown + 1);
  ASSERT_EQ(markerOf(before, Zorva::Dir::Attr::test, Kox::StreamAdapter::attrTransactionEnd),
            before.size());
  for (Frame const& frame : before) tell(acceptor, frame);
  deliver(initiator, taken(acceptor));
  for (auto at = unknown + 1; at != answered.end(); ++at) tell(acceptor, *at);
  pump(initiator, acceptor);

  EXPECT_EQ(difference(lab, copy), "");
  EXPECT_FALSE(copy->test(last));
}

// While the peer's first transfer arrives, the adopting host takes out a script that its run keeps
// alive, before the transfer reaches its key. The link lets go of the script, and takes its cycle
// apart, even where this end has named nothing to the peer, which then never settles.
TEST(FirstTransfer, AMemberThatTheAdoptingHostTookOutIsLetGo) {
  for (bool const initiatorAdopts : {false, true}) {
    SCOPED_TRACE(initiatorAdopts ? "the initiator adopts" : "the acceptor adopts");
    CycleBreaker cycles;
    auto const lab = cycles.keep(Zorva::dirFactory("lab"));
    auto const copy = cycles.keep(Zorva::dirFactory("lab"));
    cycles.keep(lab->testIs("ping"))->runIs(1);
    Ptr<Zorva::Script> script = copy->testIs("ping");
    script->runIs(1);
    Link initiator{Link::End::initiator, {smallestBuffer, {}}};
    Link acceptor{Link::End::acceptor, {smallestBuffer, {}}};
    Link& adopter = initiatorAdopts ? initiator : acceptor;
    Link& publisher = initiatorAdopts ? acceptor : initiator;
    adopter.adopt(copy);
    publisher.publish(lab);

    std::vector<Frame> const frames = Fuzz::framesOf(taken(publisher));
    std::size_t const ping =
        std::ranges::find_if(
            frames, [](Frame const& frame) { return frame.number == Zorva::Dir::Attr::test; }) -
        frames.begin();
    ASSERT_LT(ping, frames.size());
    for (std::size_t at = 0; at < ping; ++at) tell(adopter, frames[at]);
    Witness const older(script);
    EXPECT_EQ(copy->testDel("ping"), script);
    script = nullptr;
    deliver(publisher, taken(adopter));
    for (std::size_t at = ping; at < frames.size(); ++at) tell(adopter, frames[at]);
    pump(initiator, acceptor);

    EXPECT_EQ(difference(lab, copy), "");
    EXPECT_TRUE(older.sawDeath());
  }
}

// Both hosts set entry 1 of a suite run at once, each to a run of a script of its own, and then
// remove the script that its entry names: entry 1 names the initiator's run at both ends.
TEST_F(Crossing, CrossingEntriesLeaveTheInitiatorsEvenOnceTheirScriptsAreGone) {
  // Each run holds its script, and the scripts go on living through the entries.
  cycles.keep(lab->testIs("a"))->runIs(1);
  cycles.keep(lab->testIs("b"))->runIs(1);
  ASSERT_EQ(settle(), "");
  lab->suite("all")->run(1)->runIs(1, lab->test("a")->run(1));
  copy->suite("all")->run(1)->runIs(1, copy->test("b")->run(1));
  cross();
  lab->testDel("a");
  cycles.keep(copy->testDel("b"));
  EXPECT_EQ(settle(), "");
  auto const entry = copy->suite("all")->run(1)->run(1);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->test()->name(), "a");
  for (auto const& end : {lab, copy}) end->suite("all")->run(1)->runDelAll();
}

// The acceptor's host adds a run that waits in its flow, and the initiator's addition under that
// key arrives first: the acceptor's run gives way to a new one, with the initiator's values.
TEST(Owed, AnUnsentMemberOfTheAcceptorsGivesWayToTheInitiators) {
  CycleBreaker cycles;
  auto const lab = cycles.keep(Zorva::dirFactory("lab"));
  lab->testIs("one");
  Link initiator(Link::End::initiator);
  Link acceptor(Link::End::acceptor, {smallestBuffer, Flag::alwaysDefer});
  initiator.publish(lab);
  pump(initiator, acceptor);
  auto const copy = Kox::dynamicCast<Zorva::Dir>(acceptor.replica("lab"));

  auto const acceptors = copy->test("one")->runIs(5);
  acceptors->passCountIs(9);
  lab->test("one")->runIs(5)->outputIs("the initiator's");
  deliver(acceptor, taken(initiator));
  EXPECT_NE(copy->test("one")->run(5), acceptors);
  pump(initiator, acceptor);
  EXPECT_EQ(difference(lab, copy), "");
  EXPECT_EQ(copy->test("one")->run(5)->passCount(), 0U);
  EXPECT_EQ(copy->test("one")->run(5)->output(), "the initiator's");
  for (auto const& end : {lab, copy}) end->test("one")->runDelAll();
}

// The acceptor defers every change to its flow, and its host has a reactor that puts run 20 of
// test "one" back once its own leaves.
class PutBackAtADeferringAcceptor : public testing::Test {
 protected:
  explicit PutBackAtADeferringAcceptor(std::uint32_t flags = Flag::alwaysDefer)
      : acceptor{Link::End::acceptor, {smallestBuffer, flags}} {
    lab->testIs("one");
    initiator.publish(lab);
    pump(initiator, acceptor);
    copy = Kox::dynamicCast<Zorva::Dir>(acceptor.replica("lab"));
    reactor->notifierIs(copy->test("one"));
    reactor->isRegisteredNotifieeIs(true);
  }
  ~PutBackAtADeferringAcceptor() override {
    reactor->notifierIs(nullptr);
    for (auto const& end : {lab, copy}) end->test("one")->runDelAll();
  }

  CycleBreaker cycles;
  Ptr<Zorva::Dir> lab = cycles.keep(Zorva::dirFactory("lab"));
  Link initiator{Link::End::initiator};
  Link acceptor;
  Ptr<Zorva::Dir> copy;
  Ptr<PutBack> reactor = Kox::make<PutBack>();
};

// The acceptor's own run 20, unsent, gives way to the initiator's as above, and the reactor puts a
// run back. That is a change made after taking the initiator's addition, and waits in the flow
// too: it stands at both, and later changes to it cross over both ways.
TEST_F(PutBackAtADeferringAcceptor, AMemberThatAReactorPutsBackForTheAcceptorsStands) {
  copy->test("one")->runIs(20)->passCountIs(9);
  lab->test("one")->runIs(20)->outputIs("the initiator's");
  deliver(acceptor, taken(initiator));
  EXPECT_TRUE(reactor->hasPutBack);
  pump(initiator, acceptor);
  EXPECT_EQ(difference(lab, copy), "");
  EXPECT_EQ(lab->test("one")->run(20)->output(), "put back");
  EXPECT_EQ(lab->test("one")->run(20)->passCount(), 0U);

  copy->test("one")->run(20)->passCountIs(3);
  pump(initiator, acceptor);
  EXPECT_EQ(lab->test("one")->run(20)->passCount(), 3U);
  lab->test("one")->run(20)->outputIs("later at the initiator");
  pump(initiator, acceptor);
  EXPECT_EQ(copy->test("one")->run(20)->output(), "later at the initiator");
}

// The acceptor's host takes the initiator's member out and puts one of its own under the key, while
// the initiator's host announces its member there again. The initiator skips the acceptor's
// addition, and with it the new member's values; the acceptor declines the announcement of a member
// removed there, and sends its own back. The initiator answers unknown for the member whose values
// it skipped, and the acceptor names it anew and sends it whole.
TEST(SentBack, AMemberThatTheAcceptorSendsBackBringsItsValues) {
  for (std::uint32_t const flags : {0U, Flag::alwaysDefer}) {
    SCOPED_TRACE(flags);
    CycleBreaker cycles;
    auto const lab = cycles.keep(Zorva::dirFactory("lab"));
    lab->testIs("two");
    Link initiator(Link::End::initiator);
    Link acceptor(Link::End::acceptor, {smallestBuffer, flags});
    initiator.publish(lab);
    pump(initiator, acceptor);
    auto const copy = Kox::dynamicCast<Zorva::Dir>(acceptor.replica("lab"));

    copy->testDel("two");
    copy->testIs("two")->descriptionIs("the acceptor's");
    lab->testNotify("two");
    std::string const fromInitiator = taken(initiator);
    deliver(initiator, taken(acceptor));
    deliver(acceptor, fromInitiator);
    pump(initiator, acceptor);
    EXPECT_EQ(difference(lab, copy), "");
    EXPECT_EQ(lab->test("two")->description(), "the acceptor's");
  }
}

// The acceptor's reactor puts run 20 back as the initiator's addition under that key takes the
// acceptor's out, and the run put back waits in the acceptor's flow. Outside a pass over the runs
// nothing sweeps it, and it stands at both.
TEST_F(PutBackAtADeferringAcceptor, ARunThatAReactorPutsBackStandsWhileItWaits) {
  lab->test("one")->runIs(20)->outputIs("the initiator's");
  copy->test("one")->runIs(20)->outputIs("the acceptor's");
  std::string const fromInitiator = taken(initiator);
  deliver(initiator, taken(acceptor));
  deliver(acceptor, fromInitiator);
  pump(initiator, acceptor);
  EXPECT_EQ(difference(lab, copy), "");
  EXPECT_TRUE(reactor->hasPutBack);
  EXPECT_EQ(lab->test("one")->run(20)->output(), "put back");
}

// As above, at an acceptor that defers or one that does not, but the initiator's host changes its
// run and announces it again before the acceptor's answer arrives: the run put back, or the empty
// key once the acceptor's host has taken that out. The acceptor took nothing for the run that it
// declined, and answers the second announcement with unknown: the initiator names the run anew and
// sends it whole.
class DeclinedAtAnAcceptor : public PutBackAtADeferringAcceptor,
                             public testing::WithParamInterface<std::tuple<bool, bool>> {
 protected:
  DeclinedAtAnAcceptor()
      : PutBackAtADeferringAcceptor(std::get<0>(GetParam()) ? Flag::alwaysDefer : 0) {}
};

std::string nameOfDeclining(testing::TestParamInfo<std::tuple<bool, bool>> const& info) {
  return std::string(std::get<0>(info.param) ? "Deferring" : "Writing") +
         (std::get<1>(info.param) ? "TheKeyEmptied" : "TheRunPutBack");
}

INSTANTIATE_TEST_SUITE_P(, DeclinedAtAnAcceptor, testing::Combine(testing::Bool(), testing::Bool()),
                         nameOfDeclining);

TEST_P(DeclinedAtAnAcceptor, ARunAnnouncedAgainMeanwhileBringsItsValues) {
  lab->test("one")->runIs(20)->outputIs("the initiator's");
  copy->test("one")->runIs(20)->outputIs("the acceptor's");
  deliver(acceptor, taken(initiator));
  EXPECT_TRUE(reactor->hasPutBack);
  if (std::get<1>(GetParam())) copy->test("one")->runDel(20);
  lab->test("one")->run(20)->passCountIs(7);
  lab->test("one")->runNotify(20);
  std::string const fromInitiator = taken(initiator);
  deliver(initiator, taken(acceptor));
  deliver(acceptor, fromInitiator);
  pump(initiator, acceptor);
  EXPECT_EQ(difference(lab, copy), "");
  EXPECT_EQ(copy->test("one")->run(20)->output(), "the initiator's");
  EXPECT_EQ(copy->test("one")->run(20)->passCount(), 7U);
}

// The same, where the initiator's second announcement arrives before the acceptor has written its
// answer to the first, which then counts both: the acceptor answers unknown for the run, which the
// initiator then names anew and sends whole.
TEST_P(DeclinedAtAnAcceptor, ARunAnnouncedAgainBeforeTheAnswerBringsItsValues) {
  lab->test("one")->runIs(20)->outputIs("the initiator's");
  copy->test("one")->runIs(20)->outputIs("the acceptor's");
  deliver(acceptor, taken(initiator));
  EXPECT_TRUE(reactor->hasPutBack);
  if (std::get<1>(GetParam())) copy->test("one")->runDel(20);
  lab->test("one")->run(20)->passCountIs(7);
  lab->test("one")->runNotify(20);
  deliver(acceptor, taken(initiator));
  pump(initiator, acceptor);
  EXPECT_EQ(difference(lab, copy), "");
  EXPECT_EQ(copy->test("one")->run(20)->output(), "the initiator's");
  EXPECT_EQ(copy->test("one")->run(20)->passCount(), 7U);
}

// Crossing writes have left the initiator's run 20 unbound at the acceptor, which answers unknown
// for it when the initiator refers to it. The initiator's host announces the run again, and the
// acceptor's host has put a run of its own under the key meanwhile. That run gives way to the
// initiator's, which is announced anew: the acceptor's change, which crossed the addition, does not
// take the initiator's run out at both ends.
TEST(AnsweredUnknown, AMemberThatTheInitiatorAddsAgainStandsAgainstTheAcceptorsAtBoth) {
  for (std::uint32_t const flags : {0U, Flag::alwaysDefer}) {
    SCOPED_TRACE(flags);
    CycleBreaker cycles;
    auto const lab = cycles.keep(Zorva::dirFactory("lab"));
    lab->testIs("one")->runIs(20)->outputIs("the initiator's");
    Link initiator(Link::End::initiator);
    Link acceptor(Link::End::acceptor, {smallestBuffer, flags});
    initiator.publish(lab);
    pump(initiator, acceptor);
    auto const copy = Kox::dynamicCast<Zorva::Dir>(acceptor.replica("lab"));
    auto const adapter = copy->test("one")->run(20)->koxNboAttrLogSa(nullptr);
    adapter->streamDemuxer()->retire(*adapter);

    // The reference to the run is answered unknown, and the addition that follows it is skipped.
    lab->contextIs(lab->test("one")->run(20));
    lab->test("one")->runNotify(20);
    copy->test("one")->runDel(20);
    copy->test("one")->runIs(20)->outputIs("the acceptor's");
    std::string const fromAcceptor = taken(acceptor);
    deliver(acceptor, taken(initiator));
    deliver(initiator, fromAcceptor);
    lab->contextIs(nullptr);
    pump(initiator, acceptor);

    EXPECT_EQ(difference(lab, copy), "");
    ASSERT_TRUE(lab->test("one")->run(20));
    EXPECT_EQ(lab->test("one")->run(20)->output(), "the initiator's");
    for (auto const& end : {lab, copy}) end->test("one")->runDelAll();
  }
}

// The initiator's `lab` has node 1 of its suite name "one". The acceptor is to adopt an older `lab`
// whose node 1 names another test, and whose reactor puts a node of its own back under that key,
// as many times as `left` says, each time node 1 leaves.
struct RefilledNode {
  explicit RefilledNode(int putsBack) : left(putsBack) {
    ends.lab->suiteIs("all")->nodeIs(1, ends.lab->testIs("one"))->pathIs("the initiator's");
    suite->nodeIs(1, theirs)->pathIs("the acceptor's");
    refiller->reaction = [this] {
      if (suite->node(1) || left == 0) return;
      --left;
      suite->nodeIs(1, theirs)->pathIs("put back");
    };
  }
  ~RefilledNode() { refiller->notifierIs(nullptr); }

  // Node 1 at that end, by its path.
  static std::string pathAt(Ptr<Zorva::Dir> const& end) {
    auto const node = end->suite("all")->node(1);
    return node ? std::string(node->path().view()) : "no node";
  }

  Ends ends;
  Ptr<Zorva::Dir> const older = ends.cycles.keep(Zorva::dirFactory("lab"));
  Ptr<Zorva::Suite> const suite = older->suiteIs("all");
  Ptr<Zorva::Test> const theirs = older->testIs("two");
  Journal journal;
  Ptr<Recorder<Zorva::Suite>> const refiller = watchWeakly<Zorva::Suite>(suite, journal);
  int left;
};

// The initiator's first transfer into the adopted tree replaces node 1, while the acceptor's
// reactor puts one back each time, and the initiator's pass over the nodes arrives, whose end
// sweeps what a reactor put under the key. The link takes out the adopted node and 16 that the
// reactor puts back, and the initiator's node stands at both ends; the 17th that the reactor puts
// back has the last word, made after the initiator's, and stands at both ends. Never an empty key.
TEST(PassIntoAnAdoptedTree, ANodeStandsAtBothAgainstAReactorThatPutsOneBackEachTime) {
  struct Case {
    int putsBack;
    char const* path;
    int notPutBack;  // The reactor was not asked again for these.
  };
  for (auto const& [putsBack, path, notPutBack] :
       {Case{1, "the initiator's", 0}, Case{3, "the initiator's", 0},
        Case{16, "the initiator's", 0}, Case{17, "put back", 0}, Case{18, "put back", 1},
        Case{40, "put back", 23}}) {
    SCOPED_TRACE(putsBack);
    RefilledNode refilled(putsBack);
    refilled.ends.reconnect(refilled.older);
    EXPECT_EQ(refilled.ends.settle(), "");
    EXPECT_EQ(refilled.left, notPutBack);
    for (auto const& end : {refilled.ends.lab, refilled.ends.copy()}) {
      EXPECT_EQ(RefilledNode::pathAt(end), path);
    }
  }
}

// As above, with no reactor or with one that puts a node back 17 times: once the pass has taken
// node 1, and before its end marker, the acceptor's host replaces node 1 with one of its own. That
// is a member added while the initiator's transfer of the nodes is on its way, whose end removes
// it at both ends, as it would under a key that the pass had not taken from the acceptor.
TEST(PassIntoAnAdoptedTree, ANodeThatTheHostAddsAfterThePassTookTheKeyIsSwept) {
  for (int const putsBack : {0, 17}) {
    SCOPED_TRACE(putsBack);
    RefilledNode refilled(putsBack);
    Ends& ends = refilled.ends;
    ends.lab->suite("all")->nodeIs(2, ends.lab->test("one"));
    ends.reconnect(refilled.older);
    // Node 2 comes last, and the end marker of the pass after it.
    std::vector<Frame> const frames = Fuzz::framesOf(taken(*ends.source));
    std::size_t at = 0;
    for (; at < frames.size() && !refilled.suite->node(2); ++at) tell(*ends.mirror, frames[at]);
    ASSERT_LT(at, frames.size());
    ASSERT_EQ(frames[at].number, Kox::NboAttrLog::Message::marker);
    ASSERT_EQ(refilled.left, 0);
    refilled.suite->nodeDel(1);
    refilled.suite->nodeIs(1, refilled.theirs)->pathIs("the acceptor's host's, late");
    for (; at < frames.size(); ++at) tell(*ends.mirror, frames[at]);
    EXPECT_EQ(ends.settle(), "");
    for (auto const& end : {ends.lab, ends.copy()}) EXPECT_EQ(RefilledNode::pathAt(end), "no node");
  }
}

// The acceptor adopts an empty `lab`, and its host adds a run 20 of its own while the initiator's
// first transfer of "one" brings that test's runs, so that the run waits for the pass to end. The
// initiator's run 20 takes it out, and the reactor puts one back, which the end of the pass would
// sweep, leaving the key empty at both ends: it gives way to the initiator's run.
TEST(Owed, ARunThatAReactorPutsBackAsThePassArrivesGivesWayToTheInitiators) {
  CycleBreaker cycles;
  auto const lab = cycles.keep(Zorva::dirFactory("lab"));
  auto const copy = cycles.keep(Zorva::dirFactory("lab"));
  lab->testIs("one")->runIs(20)->outputIs("the initiator's");
  Link initiator(Link::End::initiator);
  Link acceptor(Link::End::acceptor, {smallestBuffer, {}});
  acceptor.adopt(copy);
  initiator.publish(lab);

  std::vector<Frame> const frames = Fuzz::framesOf(taken(initiator));
  std::size_t const begin =
      markerOf(frames, Zorva::Script::Attr::run, Kox::StreamAdapter::attrTransactionBegin);
  ASSERT_LT(begin, frames.size());
  for (std::size_t at = 0; at <= begin; ++at) tell(acceptor, frames[at]);
  auto const reactor = Kox::make<PutBack>();
  reactor->notifierIs(copy->test("one"));
  reactor->isRegisteredNotifieeIs(true);
  copy->test("one")->runIs(20)->outputIs("the acceptor's");
  for (std::size_t at = begin + 1; at < frames.size(); ++at) tell(acceptor, frames[at]);
  pump(initiator, acceptor);

  EXPECT_EQ(difference(lab, copy), "");
  EXPECT_TRUE(reactor->hasPutBack);
  ASSERT_TRUE(lab->test("one")->run(20));
  EXPECT_EQ(lab->test("one")->run(20)->output(), "the initiator's");
  reactor->notifierIs(nullptr);
  for (auto const& end : {lab, copy}) end->test("one")->runDelAll();
}

// The initiator's host sets a long text of the test that the acceptor's context names before the
// acceptor's pass over the tests begins, and sets it again once the pass has marked the test. That
// change waits for the pass to add the test again; then the text half sent is finished, and the
// later one follows it.
TEST(Owed, ATextSetAgainWhileItsTestIsMarkedFollowsTheOneHalfSent) {
  CycleBreaker cycles;
  auto const lab = cycles.keep(Zorva::dirFactory("lab"));
  auto const copy = cycles.keep(Zorva::dirFactory("lab"));
  lab->contextIs(lab->testIs("one"));
  auto const test = copy->testIs("one");
  Link initiator{Link::End::initiator, {smallestBuffer, {}}};
  Link acceptor{Link::End::acceptor, {smallestBuffer, {}}};
  initiator.adopt(copy);
  acceptor.publish(lab);
  std::vector<Frame> const frames = Fuzz::framesOf(taken(acceptor));
  std::size_t const begin =
      markerOf(frames, Zorva::Dir::Attr::test, Kox::StreamAdapter::attrTransactionBegin);
  ASSERT_LT(begin, frames.size());
  for (std::size_t at = 0; at < begin; ++at) tell(initiator, frames[at]);
  test->descriptionIs(textOf(0, 200 * KiB));
  tell(initiator, frames[begin]);
  test->descriptionIs(textOf(1, 100 * KiB));
  for (std::size_t at = begin + 1; at < frames.size(); ++at) tell(initiator, frames[at]);
  pump(initiator, acceptor);

  EXPECT_EQ(difference(lab, copy), "");
  EXPECT_TRUE(lab->test("one")->description() == textOf(1, 100 * KiB));
}

// The acceptor publishes `lab`, and the initiator holds an older copy. A first link goes as the
// acceptor's pass over the argv of "one" arrives, after its begin marker. On the next link, the
// initiator's host sets entry 0 before that pass arrives again, and the acceptor, whose pass stops
// for room after its long entry 0, acknowledges the change before the rest and the end marker:
// the initiator's entry stands at both ends.
TEST(CutPass, AnEntryThatTheInitiatorSetsOnTheNextLinkStandsAtBoth) {
  using Kox::NboAttrLog::Message;
  CycleBreaker cycles;
  auto const lab = cycles.keep(Zorva::dirFactory("lab"));
  auto const copy = cycles.keep(Zorva::dirFactory("lab"));
  lab->testIs("one")->argvIs(0, textOf(0, 40 * KiB));
  lab->test("one")->argvIs(1, textOf(1, 40 * KiB));
  copy->testIs("one")->argvIs(0, "older");
  auto const isArgvBegin = [](Frame const& frame) {
    return frame.number == Message::marker &&
           Fuzz::wordAt<std::int32_t>(frame.payload, 0) == Zorva::Script::Attr::argv &&
           Fuzz::wordAt<std::uint32_t>(frame.payload, 4) ==
               Kox::StreamAdapter::attrTransactionBegin;
  };
  auto const connect = [&](Link& initiator, Link& acceptor) {
    initiator.adopt(copy);
    acceptor.publish(lab);
    std::vector<Frame> frames = Fuzz::framesOf(taken(acceptor));
    auto const begin = std::ranges::find_if(frames, isArgvBegin);
    EXPECT_NE(begin, frames.end());
    for (auto at = frames.begin(); at != begin; ++at) tell(initiator, *at);
    frames.erase(frames.begin(), begin);
    return frames;
  };
  {
    Link initiator{Link::End::initiator, {smallestBuffer, {}}};
    Link acceptor{Link::End::acceptor, {smallestBuffer, {}}};
    for (Frame const& frame : connect(initiator, acceptor)) {
      tell(initiator, frame);
      if (isArgvBegin(frame)) break;
    }
  }

  Link initiator{Link::End::initiator, {smallestBuffer, {}}};
  Link acceptor{Link::End::acceptor, {smallestBuffer, {}}};
  std::vector<Frame> const rest = connect(initiator, acceptor);
  ASSERT_FALSE(rest.empty());
  copy->test("one")->argvIs(0, "the initiator's");
  deliver(acceptor, taken(initiator));
  for (Frame const& frame : rest) tell(initiator, frame);
  std::string const after = taken(acceptor);
  // The acknowledgement, and then the rest of the pass: entry 1.
  EXPECT_THAT(listed(after),
              testing::AllOf(testing::StartsWith("1 86"), testing::HasSubstr(" 182")));
  deliver(initiator, after);
  pump(initiator, acceptor);

  EXPECT_EQ(difference(lab, copy), "");
  EXPECT_EQ(copy->test("one")->argv(0), "the initiator's");
  EXPECT_EQ(copy->test("one")->argv(1).size(), 40 * KiB);
}

// The initiator's host replaces run 20 while the acceptor's host takes the run out and adds one of
// its own: the initiator skips both of the acceptor's changes, and its run stands. The acceptor's
// host changes the run once it has taken any part of what the initiator sends next, and the change
// stands at both ends: nothing that the initiator sends later counts as crossing it.
TEST(CrossedReplacement, AChangeThatTheAcceptorMakesOnceItHasTheInitiatorsRunStands) {
  for (std::size_t before = 0;; ++before) {
    SCOPED_TRACE("the acceptor changes the run after " + std::to_string(before) + " messages");
    CycleBreaker cycles;
    auto const lab = cycles.keep(Zorva::dirFactory("lab"));
    lab->testIs("one")->runIs(20)->outputIs("known to both");
    Link initiator(Link::End::initiator);
    Link acceptor(Link::End::acceptor);
    initiator.publish(lab);
    pump(initiator, acceptor);
    auto const copy = Kox::dynamicCast<Zorva::Dir>(acceptor.replica("lab"));

    lab->test("one")->runDel(20);
    lab->test("one")->runIs(20)->outputIs("the initiator's");
    copy->test("one")->runDel(20);
    copy->test("one")->runIs(20)->outputIs("the acceptor's");
    std::string const fromInitiator = taken(initiator);
    deliver(initiator, taken(acceptor));
    deliver(acceptor, fromInitiator);

    std::vector<Frame> const frames = Fuzz::framesOf(taken(initiator));
    for (std::size_t at = 0; at < std::min(before, frames.size()); ++at) tell(acceptor, frames[at]);
    copy->test("one")->run(20)->passCountIs(9);
    for (std::size_t at = before; at < frames.size(); ++at) tell(acceptor, frames[at]);
    pump(initiator, acceptor);

    EXPECT_EQ(difference(lab, copy), "");
    EXPECT_EQ(lab->test("one")->run(20)->output(), "the initiator's");
    EXPECT_EQ(lab->test("one")->run(20)->passCount(), 9U);
    for (auto const& end : {lab, copy}) end->test("one")->runDelAll();
    if (before >= frames.size()) break;
  }
}

}  // namespace
