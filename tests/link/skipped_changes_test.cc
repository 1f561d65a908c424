// The acceptor's changes that the initiator skips, and what becomes of them: a change of a place
// that the initiator still owes gives way to what it sends, and a skipped change leaves nothing
// behind at the initiator.
#include "tests/link/fixture.h"
#include "tests/link/frames.h"

namespace {

using namespace Support;

// The initiator publishes `lab`, and the acceptor has adopted an empty `lab` to watch it.
class Skipping : public testing::Test {
 protected:
  Skipping() {
    lab->testIs("one");
    lab->testIs("two");
    acceptor.adopt(copy);
    initiator.publish(lab);
    pump(initiator, acceptor);
  }

  std::string settle() {
    pump(initiator, acceptor);
    return difference(lab, copy);
  }

  CycleBreaker cycles;
  Ptr<Zorva::Dir> lab = cycles.keep(Zorva::dirFactory("lab"));
  Ptr<Zorva::Dir> copy = cycles.keep(Zorva::dirFactory("lab"));
  Link initiator{Link::End::initiator, {smallestBuffer, {}}};
  Link acceptor{Link::End::acceptor, {smallestBuffer, {}}};
};

Kox::String8 longText(std::size_t size, char mark) { return Kox::String8(std::string(size, mark)); }

// The identifier under which the link names the entity that `change` changes.
template <class Change>
std::uint64_t idOf(Link& from, Link& to, Change const& change) {
  change();
  std::vector<Frame> const frames = Fuzz::framesOf(carried(from, to));
  EXPECT_EQ(frames.size(), 1U);
  return frames.empty() ? 0 : frames.front().entity;
}

// Whether the frames announce run `id` of the script again.
bool announcesRun(std::vector<Frame> const& frames, std::uint64_t script, unsigned id) {
  return std::ranges::any_of(frames, [&](Frame const& frame) {
    return frame.entity == script && frame.number == Zorva::Script::Attr::run && frame.addsMember &&
           Fuzz::wordAt<std::uint32_t>(frame.payload, 0) == id;
  });
}

// Whether the frames start the run's output afresh.
bool startsOutput(std::vector<Frame> const& frames, std::uint64_t run) {
  return std::ranges::any_of(frames, [&](Frame const& frame) {
    return frame.entity == run && frame.number == Zorva::Test::Run::Attr::output &&
           Fuzz::wordAt<std::uint32_t>(frame.payload, 4) == 0;
  });
}

// The run was announced without a transfer of its own, as it was made, and its long output is half
// sent. The script's flow announces it again, and a full transfer of the run follows the flow that
// the run has. The initiator owes the peer every attribute and key of the run until that is sent:
// the acceptor's changes of them, made after it had taken the announcement, give way to it, while
// the flow goes on and while the transfer has yet to reach them.
TEST_F(Skipping, WhatAFullTransferThatFollowsWillSendStands) {
  auto const script = lab->test("one");
  Ptr<Zorva::Script::Run> const run = script->runIs(7);
  ASSERT_EQ(settle(), "");
  std::uint64_t const scriptId = idOf(initiator, acceptor, [&] { script->savedIs(true); });
  std::uint64_t const runId = idOf(initiator, acceptor, [&] { run->failCountIs(1); });
  run->outputIs(longText(2 * MiB, 'r'));
  script->descriptionIs(longText(100 * KiB, 'd'));
  script->runNotify(7);
  // Carries both ways until the initiator has sent frames that `until` finds.
  auto const carryUntil = [&](auto const& until) {
    for (int round = 0; round < 1000; ++round) {
      std::vector<Frame> const frames = Fuzz::framesOf(carried(initiator, acceptor));
      deliver(initiator, taken(acceptor));
      if (until(frames)) return true;
    }
    return false;
  };
  ASSERT_TRUE(carryUntil([&](auto const& frames) { return announcesRun(frames, scriptId, 7); }));
  ASSERT_LT(copy->test("one")->run(7)->output().size(), run->output().size());

  Ptr<Zorva::Script::Run> const copied = copy->test("one")->run(7);
  copied->passCountIs(9);
  copied->argvIs(0, "the acceptor's");
  deliver(initiator, taken(acceptor));
  EXPECT_EQ(run->passCount(), 0U);
  EXPECT_FALSE(run->argvMap()[0]);

  ASSERT_TRUE(carryUntil([&](auto const& frames) { return startsOutput(frames, runId); }));
  copied->argvIs(1, "the acceptor's, later");
  deliver(initiator, taken(acceptor));
  EXPECT_FALSE(run->argvMap()[1]);

  EXPECT_EQ(settle(), "");
  EXPECT_EQ(copied->passCount(), 0U);
  EXPECT_FALSE(copied->argvMap()[0]);
  EXPECT_FALSE(copied->argvMap()[1]);
}

// A change of the acceptor's that names an entity, and one of the initiator's at the same place,
// after which the initiator lets go of that entity.
struct Naming {
  char const* name;
  void (*initiators)(Zorva::Dir&);
  void (*acceptors)(Zorva::Dir&);
  std::string (*read)(Zorva::Dir&);
};

Naming const namings[] = {
    {"Reference",
     [](Zorva::Dir& lab) {
       lab.contextIs(lab.test("one"));
       lab.test("two")->runDelAll();  // Its run holds it.
       lab.testDel("two");
     },
     [](Zorva::Dir& lab) { lab.contextIs(lab.test("two")); },
     [](Zorva::Dir& lab) {
       auto const context = Kox::dynamicCast<Zorva::Test>(lab.context());
       return context ? std::string(context->name().view()) : "none";
     }},
    {"Entry",
     [](Zorva::Dir& lab) {
       lab.suite("all")->run(1)->runIs(1, lab.test("one")->run(1));
       lab.test("two")->runDel(2);
     },
     [](Zorva::Dir& lab) { lab.suite("all")->run(1)->runIs(1, lab.test("two")->run(2)); },
     [](Zorva::Dir& lab) {
       auto const run = lab.suite("all")->run(1)->run(1);
       return run ? std::string(run->test()->name().view()) : "none";
     }},
    {"Member",
     [](Zorva::Dir& lab) {
       lab.suite("all")->nodeIs(5, lab.test("one"));
       lab.test("two")->runDelAll();  // Its run holds it.
       lab.testDel("two");
     },
     [](Zorva::Dir& lab) { lab.suite("all")->nodeIs(5, lab.test("two")); },
     [](Zorva::Dir& lab) {
       auto const node = lab.suite("all")->node(5);
       return node && node->test() ? std::string(node->test()->name().view()) : "none";
     }},
};

class SkippedNaming : public Skipping, public testing::WithParamInterface<Naming> {
 protected:
  SkippedNaming() {
    lab->test("one")->runIs(1);
    lab->test("two")->runIs(2);
    lab->suiteIs("all")->runIs(1);
    pump(initiator, acceptor);
  }
  ~SkippedNaming() override {
    for (auto const& end : {lab, copy}) {
      end->suite("all")->nodeDelAll();
      end->suite("all")->runDelAll();
      for (auto const& name : {"one", "two"}) {
        if (auto const test = end->test(name)) test->runDelAll();
      }
    }
  }
};

INSTANTIATE_TEST_SUITE_P(, SkippedNaming, testing::ValuesIn(namings),
                         [](auto const& info) { return std::string(info.param.name); });

// The acceptor's change crossed the initiator's, which let go of the entity that it names. The
// initiator skips it, and asks the acceptor neither about that entity nor for the change again.
TEST_P(SkippedNaming, TheInitiatorAsksNothingAboutAnEntityThatItLetGo) {
  Naming const& naming = GetParam();
  naming.initiators(*lab);
  naming.acceptors(*copy);
  std::string const fromInitiator = taken(initiator);
  deliver(initiator, taken(acceptor));
  for (Frame const& frame : Fuzz::framesOf(taken(initiator))) {
    using Kox::NboAttrLog::Message;
    EXPECT_NE(frame.number, Message::unknown);
    EXPECT_NE(frame.number, Message::resend);
  }
  deliver(acceptor, fromInitiator);
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(naming.read(*copy), "one");
}

// The acceptor's long description of test "one" is on its way when the initiator's host sets
// another, which waits until the acceptor's has come. Its first chunks the initiator had kept; the
// rest cross the change that it still owes, and what had come of that text is dropped with them.
TEST_F(Skipping, AHalfReceivedTextGivesWayToTheInitiatorsChange) {
  copy->test("one")->descriptionIs(longText(200 * KiB, 'a'));
  carry(acceptor, initiator);
  ASSERT_EQ(lab->test("one")->description(), "") << "the text came whole";
  lab->test("one")->descriptionIs("the initiator's");
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(copy->test("one")->description(), "the initiator's");
  copy->test("one")->descriptionIs("the acceptor's, later");
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(lab->test("one")->description(), "the acceptor's, later");
}

// Hand-made messages of the acceptor's for the description of test "one", which cross the
// initiator's change of it until the acceptor has acknowledged that.
class SkippedText : public Skipping {
 protected:
  SkippedText() : one(idOf(initiator, acceptor, [&] { lab->test("one")->savedIs(true); })) {
    lab->test("one")->descriptionIs("the initiator's");
    change = taken(initiator);
  }

  Frame chunk(std::uint32_t length, std::uint32_t offset, std::string const& piece) const {
    return {one, Zorva::Test::Attr::description,
            Fuzz::bytesOf(length) + Fuzz::bytesOf(offset) + piece};
  }
  // The acceptor takes the initiator's change, and the initiator its acknowledgement.
  void acknowledge() {
    deliver(acceptor, change);
    deliver(initiator, taken(acceptor));
  }
  std::string description() const { return std::string(lab->test("one")->description().view()); }

  std::uint64_t const one;
  std::string change;
};

// An empty payload while the skipped text is half received means nothing, and the text goes on.
TEST_F(SkippedText, AnEmptyMessageInTheMiddleOfItMeansNothing) {
  tell(initiator, chunk(10, 0, "aaaaa"));
  tell(initiator, Frame{one, Zorva::Test::Attr::description, ""});
  tell(initiator, chunk(10, 5, "bbbbb"));
  EXPECT_EQ(description(), "the initiator's");
  acknowledge();
  tell(initiator, chunk(5, 0, "later"));
  EXPECT_EQ(description(), "later");
}

// The rest of a text whose start was skipped is skipped too, even once nothing crosses it; a chunk
// at offset 0 starts a new text, which is taken.
TEST_F(SkippedText, AChunkAtOffsetZeroStartsAfresh) {
  tell(initiator, chunk(15, 0, "aaaaa"));
  acknowledge();
  tell(initiator, chunk(15, 5, "bbbbb"));
  EXPECT_EQ(description(), "the initiator's");
  tell(initiator, chunk(5, 0, "later"));
  EXPECT_EQ(description(), "later");
}

// The acceptor defers every change, so the runs that its host makes with a new test have no
// adapters and nothing in the test's flow: they wait for the test's own full transfer. Its pass
// over them is under way when the initiator, which has heard only of the test, adds a run under the
// key that the pass sends last. The acceptor's run there, of which the initiator has not heard,
// gives way to the initiator's. The initiator has yet to take the pass's begin marker, or its
// change would wait for the end.
TEST(OwedByThePass, AMemberThatThePassHasYetToSendGivesWayToTheInitiators) {
  constexpr unsigned count = 3000;  // More announcements than the log holds.
  CycleBreaker cycles;
  auto const lab = cycles.keep(Zorva::dirFactory("lab"));
  lab->testIs("one");
  Link initiator(Link::End::initiator, {smallestBuffer, {}});
  Link acceptor(Link::End::acceptor, {smallestBuffer, Flag::alwaysDefer});
  initiator.publish(lab);
  pump(initiator, acceptor);
  auto const copy = Kox::dynamicCast<Zorva::Dir>(acceptor.replica("lab"));
  auto const three = copy->testIs("three");
  for (unsigned id = 1; id <= count; ++id) three->runIs(id);
  unsigned last = 0;
  for (auto it = three->runIteratorConst(); it; it.advance()) last = it.key();
  three->run(last)->outputIs("the acceptor's");
  Witness const acceptors(three->run(last));

  std::vector<Frame> const frames = Fuzz::framesOf(taken(acceptor));
  std::size_t at = 0;
  while (at < frames.size() && !lab->test("three")) tell(initiator, frames[at++]);
  ASSERT_TRUE(lab->test("three"));
  ASSERT_FALSE(lab->test("three")->runMap().first());
  lab->test("three")->runIs(last)->passCountIs(3);
  deliver(acceptor, taken(initiator));
  for (; at < frames.size(); ++at) tell(initiator, frames[at]);
  pump(initiator, acceptor);

  EXPECT_EQ(difference(lab, copy), "");
  EXPECT_EQ(copy->test("three")->run(last)->passCount(), 3U);
  EXPECT_EQ(copy->test("three")->run(last)->output(), "");
  EXPECT_TRUE(acceptors.sawDeath());
  for (auto const& end : {lab, copy}) end->test("three")->runDelAll();
}

// The acceptor's host takes the initiator's run 7 out and puts one of its own there, while the
// initiator announces its run again; then the host sets a long description, which the script's flow
// sends for a while. The initiator skips the acceptor's run and its values. The acceptor sends the
// run back, and its values follow once the flow, after the description, has announced it again:
// had they gone ahead of that, the initiator would have skipped them too.
TEST(SentBackMember, ItsValuesFollowOnceTheFlowHasAnnouncedIt) {
  CycleBreaker cycles;
  auto const lab = cycles.keep(Zorva::dirFactory("lab"));
  lab->testIs("one")->runIs(7);
  Link initiator(Link::End::initiator, {smallestBuffer, {}});
  Link acceptor(Link::End::acceptor, {smallestBuffer, {}});
  initiator.publish(lab);
  pump(initiator, acceptor);
  auto const copy = Kox::dynamicCast<Zorva::Dir>(acceptor.replica("lab"));
  auto const one = copy->test("one");
  one->runDel(7);
  one->runIs(7)->passCountIs(5);
  one->descriptionIs(longText(2 * MiB, 'd'));
  lab->test("one")->runNotify(7);
  std::string const fromInitiator = taken(initiator);
  deliver(initiator, taken(acceptor));
  deliver(acceptor, fromInitiator);
  pump(initiator, acceptor);

  EXPECT_EQ(difference(lab, copy), "");
  EXPECT_EQ(lab->test("one")->run(7)->passCount(), 5U);
  for (auto const& script : {lab->test("one"), one}) script->runDelAll();
}

}  // namespace
