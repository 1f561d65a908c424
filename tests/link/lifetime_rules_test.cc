// The rules that decide how long an entity lives on a link, what an end still owes and which flags
// a tree keeps, each checked at the step where it acts: what an end writes then, and what the trees
// hold. A breach seldom shows once the links are idle: the recovery paths mend it first, or both
// ends lose the same thing and their trees still agree.
#include "tests/link/fixture.h"
#include "tests/link/frames.h"

namespace {

using namespace Support;
using Fuzz::framesOf;
using Kox::NboAttrLog::Message;
using LifetimeRules = LinkTest;

std::uint64_t idOf(Kox::Entity& entity) {
  return entity.koxNboAttrLogSa(nullptr)->entityId().value();
}

// The replica adds `t`, which the source binds, and then deletes it. The source announces `t` again
// under the replica's identifier before it hears of the removal. That identifier died at the end
// that allotted it, the newest one included, so the announcement is overtaken: the replica skips
// it, neither refusing it nor bringing the test back, and tells the source what the key holds here.
TEST_F(LifetimeRules, AnAnnouncementUnderAnIdentifierThatDiedHereIsSkipped) {
  for (bool const isNewest : {true, false}) {
    SCOPED_TRACE(isNewest ? "the newest identifier" : "an older identifier");
    connect();
    auto const replica = replicate();
    std::uint64_t const id = idOf(*replica->testIs("t"));
    if (!isNewest) replica->testIs("later");
    ASSERT_EQ(settle(), "");

    replica->testDel("t");
    std::string const removal = taken(*mirror);
    ASSERT_EQ(listed(removal),
              Kox::format("3 fffffefa; %llx 82", static_cast<unsigned long long>(id)).view());

    lab->testNotify("t");
    std::string const announcement = taken(*source);
    ASSERT_EQ(listed(announcement), "3 106");
    Frame const addition = framesOf(announcement)[0];
    EXPECT_TRUE(addition.addsMember);
    EXPECT_TRUE(addition.payload.ends_with(Fuzz::bytesOf(id)));

    EXPECT_NO_THROW(deliver(*mirror, announcement));
    EXPECT_EQ(listed(carried(*mirror, *source)), "1 86; 3 fffffefa");
    EXPECT_FALSE(copy()->test("t"));

    deliver(*source, removal);
    EXPECT_EQ(settle(), "");
    EXPECT_FALSE(lab->test("t"));
  }
}

// The replica drops its last reference to the source's `ping`, and refers to it again once its
// buffer is full, so that the reference waits in a flow. "Settled" would let the source release
// `ping`, and the release would empty the replica's copy before the reference could save it. So
// no batch says it while a flow is still ready, and the source keeps `ping` throughout.
TEST_F(LifetimeRules, SettlementWaitsUntilNoFlowIsReady) {
  lab->subdirIs("holder")->contextIs(lab->testIs("ping"));
  lab->test("ping")->argvIs(0, "kept");
  lab->testDel("ping");
  lab->testIs("a");
  lab->testIs("b");
  auto const replica = replicate();
  Witness const original(lab->subdir("holder")->context());
  Ptr<Kox::Entity> const ping = replica->subdir("holder")->context();
  std::uint64_t const holderId = idOf(*replica->subdir("holder"));

  replica->subdir("holder")->contextIs(nullptr);
  replica->test("a")->descriptionIs(longText(40 * KiB, 1));
  replica->test("b")->descriptionIs(longText(40 * KiB, 2));
  replica->subdir("holder")->contextIs(ping);

  std::string const referenceAgain = Fuzz::bytesOf(idOf(*ping));
  bool referred = false;
  int batches = 0;
  for (std::string batch = carried(*mirror, *source); !batch.empty();
       batch = carried(*mirror, *source), ++batches) {
    SCOPED_TRACE(listed(batch));
    for (Frame const& frame : framesOf(batch)) {
      if (frame.number == Message::settled) {
        EXPECT_TRUE(referred) << "settled while the reference to ping was still owed";
      }
      referred =
          referred || (frame.entity == holderId && frame.number == Zorva::Dir::Attr::context &&
                       frame.payload == referenceAgain);
    }
    EXPECT_FALSE(original.sawDeath());
    std::string const answer = carried(*source, *mirror);
    EXPECT_EQ(answer, "") << listed(answer);
  }
  EXPECT_GE(batches, 3);  // The buffer was full twice.
  EXPECT_TRUE(referred);

  EXPECT_EQ(settle(), "");
  auto const kept = Kox::dynamicCast<Zorva::Script>(lab->subdir("holder")->context());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->argv(0), "kept");
  EXPECT_EQ(Kox::dynamicCast<Zorva::Script>(ping)->argv(0), "kept");
}

// With the source's changes deferred, the release of a deleted test overtakes its removal, and the
// replica takes the copy out of its directory itself. A host's reactor that answers that removal
// with a change to the copy it holds changes no entity of the link's: nothing goes back.
TEST_F(LifetimeRules, AReleaseEchoesNothingOfWhatItsRemovalMakesAHostDo) {
  lab->testIs("ping");
  auto const replica = replicate(Flag::alwaysDefer);
  Ptr<Zorva::Script> const held = replica->test("ping");
  Journal journal;
  auto const reactor = watchWeakly<Zorva::Dir>(replica, journal);
  reactor->reaction = [&] {
    if (!replica->test("ping")) held->descriptionIs("left its directory");
  };

  lab->testDel("ping");
  std::vector<Frame> const frames = framesOf(taken(*source));
  ASSERT_FALSE(frames.empty());
  ASSERT_EQ(frames[0].entity, idOf(*held));
  ASSERT_EQ(frames[0].number, Message::release);

  tell(*mirror, frames[0]);
  EXPECT_EQ(journal.take(), "test(ping)");
  EXPECT_FALSE(replica->test("ping"));
  EXPECT_EQ(held->description(), "left its directory");
  std::string answer = carried(*mirror, *source);
  EXPECT_EQ(answer, "") << listed(answer);

  // What it says is only how many changes it has taken.
  for (Frame const& frame : std::span(frames).subspan(1)) tell(*mirror, frame);
  EXPECT_EQ(listed(carried(*mirror, *source)), "1 86");
  EXPECT_EQ(settle(), "");
}

// Carries bytes as a host is told to: what `outgoing` offers, for as long as the sender is not
// idle.
void carryUntilIdle(Link& from, Link& to) {
  while (!from.idle()) {
    auto bytes = from.outgoing();
    to.receive(bytes);
    from.sent(bytes.size());
  }
}

// Both hosts add run 20 of `ping` before either has heard of the other's. An end that keeps the
// peer's run in place of its own names it anew, and may owe that announcement when nothing else is
// left to send: until it is sent, the end is not idle. So a host that carries bytes only from an
// end that is not idle, as the README does, finds the initiator's run at both ends, whichever
// hosts hold their runs; and an end that says it is idle has nothing to offer.
TEST_F(LifetimeRules, AnEndThatOwesAMemberAnAnnouncementIsNotIdle) {
  lab->testIs("ping");
  for (auto const& [initiatorHolds, acceptorHolds] :
       {std::pair(false, false), {false, true}, {true, false}, {true, true}}) {
    SCOPED_TRACE(testing::Message() << "held by the initiator's host " << initiatorHolds
                                    << ", by the acceptor's " << acceptorHolds);
    connect();
    source->publish(lab);
    carryUntilIdle(*source, *mirror);
    Ptr<Zorva::Dir> const replica = copy();
    ASSERT_TRUE(replica);
    Ptr<Zorva::Test::Run> initiators = lab->test("ping")->runIs(20);
    Ptr<Zorva::Test::Run> acceptors = replica->test("ping")->runIs(20);
    initiators->outputIs("the initiator's");
    acceptors->outputIs("the acceptor's");
    if (!initiatorHolds) initiators = nullptr;
    if (!acceptorHolds) acceptors = nullptr;
    std::string const fromInitiator = taken(*source), fromAcceptor = taken(*mirror);
    deliver(*mirror, fromInitiator);
    deliver(*source, fromAcceptor);

    constexpr int maxRounds = 10;
    for (int round = 0; round < maxRounds && !(source->idle() && mirror->idle()); ++round) {
      carryUntilIdle(*source, *mirror);
      EXPECT_TRUE(source->outgoing().empty());
      carryUntilIdle(*mirror, *source);
      EXPECT_TRUE(mirror->outgoing().empty());
    }
    ASSERT_TRUE(source->idle() && mirror->idle());
    for (Zorva::Dir* const tree : {lab.ptr(), replica.ptr()}) {
      auto const run = tree->test("ping")->run(20);
      EXPECT_EQ(run ? std::string(run->output().view()) : "nothing", "the initiator's");
    }
    EXPECT_EQ(difference(lab, replica), "");
    lab->test("ping")->runDelAll();
    replica->test("ping")->runDelAll();
  }
}

// The mirror says, as writes that crossed can make it, that it does not know `net`. The source
// releases `net` and its many members at once, and their releases fill its buffer, so that it
// cannot announce `net` again until they have gone: the longest message must have room. Until it
// has, the source is not idle, and a host that carries bytes only from an end that is not idle
// brings `net` back to the mirror under a new identifier.
TEST_F(LifetimeRules, AMemberOwedAnAnnouncementBehindAFullBufferKeepsItsEndBusy) {
  auto const net = lab->subdirIs("net");
  net->cellIdIs(7);
  constexpr int members = 1500;  // Their releases are more than half the buffer.
  for (int member = 0; member < members; ++member) net->subdirIs(std::to_string(member).c_str());
  std::uint64_t const netId = idOf(*replicate()->subdir("net"));
  tell(*source, {netId, Message::unknown, ""});
  EXPECT_FALSE(source->idle());

  carryUntilIdle(*source, *mirror);
  EXPECT_TRUE(source->outgoing().empty());
  EXPECT_EQ(difference(lab, copy()), "");
  ASSERT_TRUE(copy()->subdir("net"));
  EXPECT_NE(idOf(*copy()->subdir("net")), netId);
}

// An attribute of a published entity, at both ends.
struct Target {
  Ptr<Kox::Entity> mine;    // At the publishing end.
  Ptr<Kox::Entity> theirs;  // Its copy at the peer.
  Kox::AttributeId number;
  void (*set)(Kox::Entity&, unsigned);
  unsigned (*get)(Kox::Entity const&);
};

Target cellIdOf(Ptr<Zorva::Dir> const& mine, Ptr<Zorva::Dir> const& theirs) {
  return {mine, theirs, Zorva::Dir::Attr::cellId,
          [](Kox::Entity& dir, unsigned value) {
            static_cast<Zorva::Dir&>(dir).cellIdIs(static_cast<std::uint16_t>(value));
          },
          [](Kox::Entity const& dir) -> unsigned {
            return static_cast<Zorva::Dir const&>(dir).cellId().value();
          }};
}

Target passCountOf(Ptr<Zorva::Test::Run> const& mine, Ptr<Zorva::Test::Run> const& theirs) {
  return {
      mine, theirs, Zorva::Test::Run::Attr::passCount,
      [](Kox::Entity& run, unsigned value) {
        static_cast<Zorva::Test::Run&>(run).passCountIs(value);
      },
      [](Kox::Entity const& run) { return static_cast<Zorva::Test::Run const&>(run).passCount(); }};
}

// Whether a host flag acts on the target: the publisher refuses a change by the peer's host, or
// one by its own host, or its own host's two changes wait for `outgoing` and go as one. A
// read-only flag that acts closes the links.
bool acts(std::uint32_t flag, Link& publisher, Link& peer, Target const& target) {
  bool const byPeer = flag == Flag::readOnlyInbound;
  unsigned const changed = target.get(*target.mine) + 1;
  target.set(byPeer ? *target.theirs : *target.mine, changed);
  if (flag == Flag::alwaysDefer) {
    target.set(*target.mine, changed + 1);
    int changes = 0;
    for (Frame const& frame : framesOf(taken(publisher))) changes += frame.number == target.number;
    EXPECT_GE(changes, 1);
    return changes == 1;
  }
  try {
    pump(publisher, peer);
  } catch (Kox::Exception const& refusal) {
    EXPECT_THAT(refusal.what(), testing::HasSubstr(byPeer ? "write-update from readonly proxy"
                                                          : "of read-only proxy"));
    return true;
  }
  EXPECT_EQ(target.get(byPeer ? *target.mine : *target.theirs), changed);
  return false;
}

// Each publication of `lab` replaces the flags of the one before, on the root and on a member:
// a flag that the latest leaves out no longer acts, and one that it adds does.
TEST_F(LifetimeRules, PublishingARootAgainReplacesItsHostFlags) {
  std::vector<std::vector<std::uint32_t>> const histories = {
      {Flag::readOnlyInbound | Flag::alwaysDefer, 0}, {Flag::readOnlyInbound, Flag::alwaysDefer},
      {Flag::alwaysDefer, Flag::readOnlyInbound},     {0, Flag::readOnlyOutbound},
      {0, Flag::readOnlyOutbound, Flag::alwaysDefer},
  };
  lab->subdirIs("net");
  for (auto const& history : histories) {
    for (std::uint32_t const flag :
         {Flag::readOnlyInbound, Flag::readOnlyOutbound, Flag::alwaysDefer}) {
      // While the host's changes are refused, none shows whether it would have waited.
      if (flag == Flag::alwaysDefer && (history.back() & Flag::readOnlyOutbound)) continue;
      // A tree that the root comes to refer to afterwards has the root's read-only flags.
      enum { root, member, referred };
      for (auto const at : {root, member, referred}) {
        SCOPED_TRACE(testing::Message() << "flag 0x" << std::hex << flag << " after "
                                        << testing::PrintToString(history) << ", at " << at);
        bool const isReferred = at == referred;
        // The host cannot refer to a tree while its own changes are refused.
        if (isReferred &&
            (flag == Flag::alwaysDefer || (history.back() & Flag::readOnlyOutbound))) {
          continue;
        }
        connect();
        lab->contextIs(nullptr);
        for (std::uint32_t const flags : history) replicate(flags);
        auto const other = cycles.keep(Zorva::dirFactory("other"));
        if (isReferred) lab->contextIs(other);
        ASSERT_EQ(settle(), "");
        Target const target = isReferred
                                  ? cellIdOf(other, Kox::dynamicCast<Zorva::Dir>(copy()->context()))
                              : at == member ? cellIdOf(lab->subdir("net"), copy()->subdir("net"))
                                             : cellIdOf(lab, copy());
        EXPECT_EQ(acts(flag, *source, *mirror, target), (history.back() & flag) != 0);
      }
    }
  }
}

// The mirror publishes a run of the source's `ping`, which the source's host removes while the
// run's creation is on its way. The source cannot take the run, and the mirror publishes it again
// under a new identifier, with the flags that its host gave it.
TEST_F(LifetimeRules, ARootPublishedAgainAfterAnUnknownKeepsItsHostFlags) {
  lab->testIs("ping");
  for (std::uint32_t const flags :
       {0U, Flag::readOnlyInbound, Flag::alwaysDefer, Flag::readOnlyInbound | Flag::alwaysDefer}) {
    for (std::uint32_t const flag : {Flag::readOnlyInbound, Flag::alwaysDefer}) {
      SCOPED_TRACE(testing::Message() << "flag 0x" << std::hex << flag << " of 0x" << flags);
      connect();
      auto const run = Kox::make<Zorva::Test::Run>(1, replicate()->test("ping"));
      mirror->publish(run, flags);
      lab->testDel("ping");
      carry(*source, *mirror);
      carry(*mirror, *source);
      std::string const unknown(
          Kox::format("%llx 83", static_cast<unsigned long long>(idOf(*run))).view());
      ASSERT_THAT(listed(carried(*source, *mirror)), testing::HasSubstr(unknown));
      pump(*source, *mirror);
      auto const replica = Kox::dynamicCast<Zorva::Test::Run>(source->replica(""));
      ASSERT_TRUE(replica);
      EXPECT_EQ(acts(flag, *mirror, *source, passCountOf(run, replica)), (flags & flag) != 0);
      lab->testIs("ping");
    }
  }
}

// The mirror's `holder` holds the source's `ping`, by a reference or as a member, and nothing
// else at the source holds it. The mirror's host refers to `ping` from `lab` and then removes
// `holder`. The mirror defers its changes, so the release of `holder` overtakes the reference.
// The source takes `holder` apart, but keeps `ping` until the mirror settles, and the reference
// finds it: the source's own `ping`, never answered unknown.
TEST_F(LifetimeRules, WhatAReleasedEntityHeldLivesUntilThePeerSettles) {
  for (bool const asMember : {false, true}) {
    SCOPED_TRACE(asMember ? "as a member" : "by a reference");
    connect(Flag::alwaysDefer);
    lab = cycles.keep(Zorva::dirFactory("lab"));
    if (!asMember) lab->testIs("ping")->argvIs(0, "kept");
    auto const replica = replicate();
    Ptr<Zorva::Dir> holder = replica->subdirIs("holder");
    if (!asMember) holder->contextIs(replica->test("ping"));
    ASSERT_EQ(settle(), "");
    if (asMember) {
      lab->subdir("holder")->testIs("ping")->argvIs(0, "kept");
    } else {
      lab->testDel("ping");
    }
    ASSERT_EQ(settle(), "");
    Witness const original(asMember
                               ? lab->subdir("holder")->test("ping")
                               : Kox::dynamicCast<Zorva::Script>(lab->subdir("holder")->context()));
    Ptr<Kox::Entity> const ping = asMember ? holder->test("ping") : holder->context();
    std::uint64_t const holderId = idOf(*holder);
    std::string const referenceAgain = Fuzz::bytesOf(idOf(*ping));
    holder = nullptr;

    replica->contextIs(ping);
    replica->subdirDel("holder");
    bool released = false, referred = false;
    for (std::string batch = carried(*mirror, *source); !batch.empty();
         batch = carried(*mirror, *source)) {
      SCOPED_TRACE(listed(batch));
      for (Frame const& frame : framesOf(batch)) {
        released = released || (frame.entity == holderId && frame.number == Message::release);
        if (frame.number == Zorva::Dir::Attr::context && frame.payload == referenceAgain) {
          EXPECT_TRUE(released) << "the reference came before the release";
          referred = true;
        }
      }
      EXPECT_FALSE(original.sawDeath());
      std::string const answer = carried(*source, *mirror);
      EXPECT_EQ(answer, "") << listed(answer);
    }
    EXPECT_TRUE(referred);

    EXPECT_EQ(settle(), "");
    EXPECT_FALSE(original.sawDeath());
    EXPECT_FALSE(lab->subdir("holder"));
    auto const kept = Kox::dynamicCast<Zorva::Script>(lab->context());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->argv(0), "kept");
  }
}

// `lab` refers to its test, which the first transfer therefore announces before its pass over
// `lab`'s tests. The test's long name fills the buffer, so that the pass waits, and the source's
// host removes the test meanwhile, keeping it through `lab`. The mirror marks its copy when the
// pass begins, and takes it out at the end, as one that the pass did not add again. Once both
// links are idle, what the mirror's host changes in that copy still goes to the source.
TEST_F(LifetimeRules, AMemberTakenOutByAFullPassStillSendsItsChanges) {
  Kox::Name const name(std::string(40 * KiB, 'p'));
  lab->contextIs(lab->testIs(name));
  source->publish(lab);
  std::vector<Frame> const beforePass = framesOf(carried(*source, *mirror));
  ASSERT_TRUE(std::none_of(beforePass.begin(), beforePass.end(), [](Frame const& frame) {
    return frame.number == Message::marker &&
           frame.payload.starts_with(Fuzz::bytesOf(Zorva::Dir::Attr::test));
  }));
  Ptr<Zorva::Script> const test = copy()->test(name);
  ASSERT_TRUE(test);
  lab->testDel(name);
  ASSERT_EQ(settle(), "");
  EXPECT_FALSE(copy()->test(name));
  EXPECT_EQ(copy()->context(), test);

  test->descriptionIs("changed at the replica");
  std::string const change = carried(*mirror, *source);
  std::vector<Frame> const sent = framesOf(change);
  EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](Frame const& frame) {
    return frame.entity == idOf(*test) && frame.number == Zorva::Test::Attr::description;
  })) << listed(change);
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(Kox::dynamicCast<Zorva::Script>(lab->context())->description(),
            "changed at the replica");
}

}  // namespace
