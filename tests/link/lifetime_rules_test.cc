// The rules that decide how long an entity lives on a link, each checked at the step where it acts:
// what an end writes then, and what the trees hold. A breach seldom shows once the links are idle:
// the recovery paths mend it first, or both ends lose the same thing and their trees still agree.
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
// that allotted it, the newest one included, so the announcement is overtaken: the replica skips it
// without an answer, and neither refuses it nor brings the test back.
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
    std::string const answer = carried(*mirror, *source);
    EXPECT_EQ(answer, "") << listed(answer);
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

  for (Frame const& frame : std::span(frames).subspan(1)) tell(*mirror, frame);
  answer = carried(*mirror, *source);
  EXPECT_EQ(answer, "") << listed(answer);
  EXPECT_EQ(settle(), "");
}

}  // namespace
