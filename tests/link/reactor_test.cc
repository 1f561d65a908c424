// What a host's reactors may do while a link is at work.
#include "tests/link/fixture.h"

namespace {

using namespace Support;
using Reactors = LinkTest;
using testing::HasSubstr;

// Tries `act` in each callback in turn that the sample's changes cause at the replica's end: on a
// live link, and while an adopted replica catches up. A new connection must then mend the replica.
template <class Act, class Check>
void atEachCallback(Act const& act, Check const& check) {
  for (bool const isAdopted : {false, true}) {
    bool reached = true;
    for (int target = 0; reached; ++target) {
      SCOPED_TRACE("callback " + std::to_string(target) + (isAdopted ? ", adopted" : ""));
      Ends ends;
      fillSample(*ends.lab);
      Ptr<Zorva::Dir> const replica = ends.cycles.keep(ends.replicate());
      if (isAdopted) ends.reconnect(replica);
      for (Change const& change : sampleChanges()) change.make(*ends.lab);
      {
        int callbacks = 0;
        reached = false;
        auto const reaction = [&] {
          if (callbacks++ != target) return;
          reached = true;
          act(ends);
        };
        Audience const audience(replica, reaction, /*rethrows=*/true);
        std::string failure;
        try {
          while (!reached && carry(*ends.source, *ends.mirror) > 0) continue;
        } catch (Kox::Exception const& exception) {
          failure = exception.what();
        }
        if (reached) check(failure);
        ASSERT_TRUE(reached || target > 10);
      }
      ends.reconnect(replica);
      ASSERT_EQ(ends.settle(), "");
    }
  }
}

void expectNoFailure(std::string const& failure) { EXPECT_EQ(failure, ""); }

TEST_F(Reactors, MayCloseTheLink) {
  atEachCallback([](Ends& ends) { ends.mirror->close(); }, expectNoFailure);
}

TEST_F(Reactors, MayDestroyTheLink) {
  atEachCallback([](Ends& ends) { ends.mirror.reset(); }, expectNoFailure);
}

TEST_F(Reactors, MayThrowThroughTheLink) {
  int failures = 0;
  atEachCallback([](Ends&) { fail(); },
                 [&](std::string const& failure) {
                   if (failure.empty()) return;  // Nothing is thrown out of a death.
                   EXPECT_THAT(failure, HasSubstr("a reactor failed"));
                   ++failures;
                 });
  EXPECT_GT(failures, 20);
}

TEST_F(Reactors, ThatKeepTheirExceptionsToThemselvesDoNotDisturbTheLink) {
  fillSample(*lab);
  Audience audience(replicate(), fail);
  for (Change const& change : sampleChanges()) change.make(*lab);
  EXPECT_EQ(settle(), "");
  EXPECT_THAT(audience.journal.take(), testing::StartsWith("cellId exception(260) context"));
}

TEST_F(Reactors, MayDestroyTheLinkAtTheWritingEnd) {
  for (Change const& change : sampleChanges()) {
    Ends ends;
    fillSample(*ends.lab);
    ends.replicate();
    Audience const audience(ends.lab, [&] { ends.source.reset(); });
    change.make(*ends.lab);
    EXPECT_FALSE(ends.source) << change.name;

    auto const expected = ends.cycles.keep(Zorva::dirFactory("lab"));
    fillSample(*expected);
    change.make(*expected);
    EXPECT_EQ(difference(expected, ends.lab), "") << change.name;
  }
}

TEST_F(Reactors, SeeNothingMoreOnceTheyHaveClosedTheLink) {
  Ptr<Zorva::Dir> const replica = replicate();
  Audience audience(replica, [&] { mirror->close(); });
  lab->cellIdIs(1);
  lab->cellIdIs(2);
  carry(*source, *mirror);
  EXPECT_EQ(audience.journal.take(), "cellId");
  EXPECT_EQ(replica->cellId(), 1);
}

TEST_F(Reactors, MayAnswerAChangeWithOneOfTheirOwn) {
  lab->testIs("ping");
  auto const script = replicate()->test("ping");
  Journal journal;
  auto const runner = watch<Zorva::Script>(script, journal);
  runner->reaction = once([&] {
    script->run(1)->outputIs(longText(100'000));
    script->savedIs(true);
    script->runIs(2);
    EXPECT_FALSE(mirror->outgoing().empty());
  });
  lab->test("ping")->runIs(1);
  EXPECT_EQ(settle(), "");
  EXPECT_TRUE(lab->test("ping")->saved());
}

TEST_F(Reactors, CannotFeedTheLinkThatCalledThem) {
  std::string refusal;
  Audience const audience(
      replicate(), [&] { refusal = raised<Kox::InternalException>([&] { mirror->receive({}); }); });
  lab->cellIdIs(1);
  EXPECT_EQ(settle(), "");
  EXPECT_THAT(refusal, HasSubstr("inside the same link"));
}

}  // namespace
