// What the replica holds once the links are idle, however the changes had to travel.
#include "tests/link/fixture.h"
#include "tests/link/frames.h"

namespace {

using namespace Support;
using namespace std::string_literals;
using Zorva::dirFactory;
using Zorva::Script;
using Zorva::Suite;

// How a change finds the link: with room in the buffer, with the buffer filled by ballast, or
// under alwaysDefer, which makes it wait in any case.
enum class Pace { atOnce, bufferFull, deferred };

// GoogleTest prints a parameter through this, and PrintToStringParamName makes the result part of
// the test's name, so the texts must be plain identifiers in the order of the enumerators.
void PrintTo(Pace pace, std::ostream* out) {
  *out << std::array{"atOnce", "bufferFull", "deferred"}.at(static_cast<std::size_t>(pace));
}

class Replication : public LinkTest, public testing::WithParamInterface<Pace> {
 protected:
  // connect comes first, because publications belong to the links it makes. The ballasts are
  // carried over before the pressure is applied, so under bufferFull each test body starts with a
  // full buffer.
  Replication() {
    connect(flags());
    source->publish(sourceBallast_);
    mirror->publish(mirrorBallast_);
    pump(*source, *mirror);
    applyPressure();
  }

  static Kox::FlagSet flags() { return GetParam() == Pace::deferred ? Flag::alwaysDefer : 0; }

  void publish() { source->publish(lab, flags()); }

  // Hides Ends::settle to fill the buffers again after each settling; otherwise only the first
  // batch of changes in a test would meet a full one.
  std::string settle(std::size_t piece = unlimited) {
    std::string const result = Ends::settle(piece);
    applyPressure();
    return result;
  }

 private:
  // An argument travels as one message, so it can fill a buffer by itself.
  void applyPressure() {
    if (GetParam() != Pace::bufferFull) return;
    Kox::String8 const text = longText(smallestBuffer, ++loads_);
    sourceBallast_->argvIs(0, text);
    mirrorBallast_->argvIs(0, text);
  }

  Ptr<Script> const sourceBallast_ = Kox::make<Script>("ballast");
  Ptr<Script> const mirrorBallast_ = Kox::make<Script>("ballast");
  unsigned loads_ = 0;
};

INSTANTIATE_TEST_SUITE_P(, Replication,
                         testing::Values(Pace::atOnce, Pace::bufferFull, Pace::deferred),
                         testing::PrintToStringParamName());

TEST_P(Replication, CarriesAFullTreeHoweverTheBytesAreCut) {
  fillSample(*lab);
  publish();
  EXPECT_FALSE(copy());
  EXPECT_FALSE(source->idle());
  // Pieces of one byte cut the messages at every possible place. Under bufferFull the ballast adds
  // long texts in both directions, so larger pieces keep the number of steps down.
  EXPECT_EQ(settle(GetParam() == Pace::bufferFull ? 61 : 1), "");
}

TEST_P(Replication, CarriesATreeThatIsFilledWhileItsTransferIsOwed) {
  publish();
  fillSample(*lab);
  EXPECT_EQ(settle(), "");
}

TEST_P(Replication, CarriesEachChange) {
  publish();
  settle();
  fillSample(*lab);
  ASSERT_EQ(settle(), "");
  for (Change const& change : sampleChanges()) {
    change.make(*lab);
    // The difference must show before settling, or the empty result afterwards would not prove
    // that the change travelled.
    EXPECT_NE(difference(lab, copy()), "") << change.name;
    ASSERT_EQ(settle(), "") << change.name;
  }
}

TEST_P(Replication, CarriesManyChangesTogether) {
  fillSample(*lab);
  publish();
  settle();
  // The last five remove what the others changed.
  auto const changes = sampleChanges();
  // Made together, a change and its removal could both wait and cancel out, so the changes travel
  // first. This relies on sampleChanges putting those removals in its last five places.
  for (Change const& change : std::span(changes).first(changes.size() - 5)) change.make(*lab);
  EXPECT_EQ(settle(), "");
  for (Change const& change : std::span(changes).last(5)) change.make(*lab);
  EXPECT_EQ(settle(), "");
}

TEST_P(Replication, LetsTheReplicaTakeOverTheWriting) {
  fillSample(*lab);
  publish();
  settle();
  // The lab and its replica would also agree if a change had been undone on both, so every change
  // is repeated on this tree, which is never published.
  Ptr<Zorva::Dir> const expected = cycles.keep(dirFactory("lab"));
  fillSample(*expected);
  for (Change const& change : sampleChanges()) {
    change.make(*copy());
    change.make(*expected);
    ASSERT_EQ(settle(), "") << change.name;
    ASSERT_EQ(difference(expected, lab), "") << change.name;
  }

  lab->test("boot")->run(0)->outputIs("and back again");
  EXPECT_EQ(settle(), "");
}

TEST_P(Replication, CoalescesOnlyTheChangesThatHadToWait) {
  publish();
  settle();
  // The audience joins after settling, so it hears only the three writes. At once, each value is
  // sent by itself; when they have to wait, only the last, 3, arrives, in one notification.
  Audience audience(copy());
  for (std::uint16_t cell = 1; cell <= 3; ++cell) lab->cellIdIs(cell);
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(audience.journal.take(),
            GetParam() == Pace::atOnce ? "cellId cellId cellId" : "cellId");
}

TEST_P(Replication, CarriesEmptyTextsNulBytesAndKeyZero) {
  publish();
  settle();
  // The s suffix keeps embedded NULs, so "\0"s has length 1. The texts a\0b and a\0c differ only
  // behind the NUL and would become one name if handled as C strings.
  for (std::string const& text : {""s, "\0"s, "a\0b"s, "a\0c"s, "\xff/%"s}) {
    auto const script = lab->subdirIs(text)->testIs(text);
    script->descriptionIs(text);
    script->argvIs(0, text);
    script->runIs(0)->outputIs(text);
    lab->suiteIs(text)->nodeIs(0, script)->pathIs(text);
    lab->suite(text)->runIs(0)->runIs(0, script->run(0));
  }
  EXPECT_EQ(settle(), "");

  lab->subdir("")->test("")->argvDel(0);
  lab->suite("")->nodeDel(0);
  lab->suite("")->runDel(0);
  lab->suiteDel("");
  EXPECT_EQ(settle(), "");
}

TEST_P(Replication, CarriesTextsAndNamesLargerThanTheBuffer) {
  auto const script = lab->testIs("dump");
  publish();
  settle();
  script->runIs(1)->outputIs(longText(20 * MiB));
  script->argvIs(0, longText(MiB));
  lab->subdirIs(longText(3 * smallestBuffer))->cellIdIs(1);
  EXPECT_EQ(settle(), "");
}

TEST_P(Replication, FinishesAHalfSentTextAndThenSendsTheNewest) {
  auto const run = lab->testIs("dump")->runIs(1);
  publish();
  settle();
  std::vector<std::size_t> sizesSeen;
  auto const replica = copy()->test("dump")->run(1);
  Audience const audience(replica, [&] { sizesSeen.push_back(replica->output().size()); });

  run->outputIs(longText(MiB));
  // Three rounds leave the first text half sent. It must still arrive whole, so the replica sees 1
  // MiB and then 100,000 characters; "overtaken" is replaced before its turn comes and is never
  // seen.
  for (int round = 0; round < 3; ++round) carry(*source, *mirror);
  run->outputIs("overtaken");
  run->outputIs(longText(100'000, 1));
  EXPECT_EQ(settle(), "");
  EXPECT_THAT(sizesSeen, testing::ElementsAre(MiB, 100'000));
}

// Each pass begins with a little less room than the one before.
TEST_P(Replication, LosesNoMemberHoweverFullTheLogIsWhenAPassBegins) {
  auto const filler = lab->testIs("filler");
  publish();
  // The 29 passes, with fills from 29,000 to 33,844, shift the point at which the room runs out,
  // so that it can fall at different places among the suite's twelve nodes.
  for (unsigned fill = 29'000; fill < 34'000; fill += 173) {
    ASSERT_EQ(settle(), "") << fill;
    filler->argvIs(0, longText(fill));
    // The new suite is not announced until suiteNotify, so its twelve nodes go as one pass and not
    // as twelve changes.
    auto const suite = lab->newSuite(std::to_string(fill));
    for (unsigned id = 0; id < 12; ++id) suite->nodeIs(id, filler);
    lab->suiteNotify(suite->name());
    filler->argvIs(1, longText(fill));
    for (unsigned index = 2; index < 32; ++index) filler->argvIs(index, longText(100, fill));
  }
  EXPECT_EQ(settle(), "");
}

TEST_P(Replication, FollowsACollectionThatChangesInTheMiddleOfItsPass) {
  auto const name = [](unsigned number) { return longText(2000, number); };
  for (unsigned number = 0; number < 200; ++number) lab->subdirIs(name(number));
  publish();
  while (!copy() || copy()->subdirMap().empty()) carry(*source, *mirror);
  ASSERT_LT(copy()->subdirMap().count(), 100U);

  for (unsigned number = 0; number < 200; number += 2) lab->subdirDel(name(number));
  // Of these 125 members, 25 (100, 104 and so on up to 196) were deleted a moment ago and return
  // as new entities; the other 100 were not there before.
  for (unsigned number = 100; number < 600; number += 4) lab->subdirIs(name(number))->cellIdIs(1);
  EXPECT_EQ(settle(), "");
}

TEST_P(Replication, MakesAMemberThatIsDeletedAndMadeAgainANewEntity) {
  fillSample(*lab);
  publish();
  settle();
  Witness const oldDir(copy()->subdir("net"));
  Witness const oldScript(copy()->subdir("net")->test("ping"));

  lab->subdir("net")->test("ping")->runDelAll();
  lab->subdirDel("net");
  // The old script can die only when nothing refers to it, so node 0 and run 0 of nightly are
  // removed as well before they are made anew.
  lab->suite("nightly")->nodeDel(0);
  lab->suite("nightly")->runDel(0);
  lab->suite("nightly")->nodeIs(0, lab->subdirIs("net")->testIs("ping"));
  lab->suite("nightly")->runIs(0);
  EXPECT_EQ(settle(), "");
  EXPECT_TRUE(oldDir.sawDeath());
  EXPECT_TRUE(oldScript.sawDeath());
}

TEST_P(Replication, CarriesReferencesToWhatIsAnnouncedLater) {
  lab->contextIs(lab->testIs("own"));
  lab->subdirIs("a")->contextIs(lab->subdirIs("b")->subdirIs("c")->suiteIs("d")->runIs(1));
  lab->subdir("b")->contextIs(lab->subdir("a"));
  lab->suiteIs("x")->nodeIs(0, lab->suiteIs("y"));
  lab->suite("y")->nodeIs(0, lab->suite("x"));
  lab->suite("y")->runIs(1)->runIs(0, lab->suite("y")->runIs(1));
  lab->subdirIs("self")->contextIs(lab->subdirIs("self"));
  publish();
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(copy()->context(), copy()->test("own"));
}

TEST_P(Replication, GoesOnReplicatingARemovedMemberThatIsStillReferenced) {
  auto const suite = lab->suiteIs("all");
  suite->nodeIs(0, lab->testIs("early"));
  suite->nodeIs(1, lab->testIs("late"));
  lab->testDel("early");
  publish();
  settle();

  auto const late = lab->testDel("late");
  lab->testIs("late");
  EXPECT_EQ(settle(), "");
  // The node must still lead to the removed script, which has no parent, and not to the new one of
  // the same name.
  EXPECT_FALSE(copy()->suite("all")->node(1)->test()->parent());
  late->runIs(1)->outputIs("still alive");
  suite->node(0)->test()->savedIs(true);
  EXPECT_EQ(settle(), "");
}

TEST_P(Replication, CarriesTheWholeOfAnotherTreeThatIsReferenced) {
  Ptr<Zorva::Dir> const other = cycles.keep(dirFactory("other"));
  fillSample(*other);
  publish();
  settle();
  lab->contextIs(other->subdir("net")->test("ping")->run(1));
  EXPECT_EQ(settle(), "");
  EXPECT_FALSE(mirror->replica("other"));
  other->subdirIs("more")->contextIs(lab);
  EXPECT_EQ(settle(), "");

  source->publish(other);
  settle();
  EXPECT_EQ(difference({lab, other}, {copy(), mirror->replica("other")}), "");
}

TEST_P(Replication, SendsAReferenceToWhatCannotBeReplicatedAsNull) {
  // Gives the replica a context first, so that the null at the end is a result of the change and
  // not the starting state. The last settle goes unchecked because the two trees then rightly
  // differ.
  lab->contextIs(lab);
  publish();
  settle();
  lab->contextIs(Kox::make<Kox::Dir>("mounts"));
  settle();
  EXPECT_FALSE(copy()->context());
}

TEST_P(Replication, CarriesAMemberThatWasFilledBeforeItsNotification) {
  publish();
  settle();
  fillSample(*lab->newSubdir("quiet"));
  lab->subdirNotify("quiet");
  EXPECT_EQ(settle(), "");
}

TEST_P(Replication, CarriesAPin) {
  lab->testIs("pinned");
  publish();
  for (bool const pinned : {true, false}) {
    settle();
    lab->test("pinned")->isNondestructingIs(pinned);
    settle();
    EXPECT_EQ(copy()->test("pinned")->isNondestructing(), pinned);
  }
}

TEST_P(Replication, TakesARootOfEveryType) {
  auto const config = Zorva::configFactory("config");
  auto const test = Kox::make<Zorva::Test>("test");
  auto const run = Kox::make<Zorva::Test::Run>(1, test);
  auto const node = Kox::make<Suite::Node>(2, test);
  double time = 0;
  for (auto const& root :
       Entities{config, test, run, node, Kox::make<Script>("script"), Kox::make<Suite>("suite"),
                Kox::make<Script::Run>(3, nullptr), Kox::make<Suite::Run>(4, test)}) {
    connect();
    source->publish(root, flags());
    // The first round's writes join the root's transfer; the second's travel as changes to a
    // replica that exists.
    for (int round = 0; round < 2; ++round) {
      config->modTimeIs(++time);
      test->descriptionIs(std::to_string(time));
      run->startTimeIs(time);
      node->enabledIs(!node->enabled());
      pump(*source, *mirror);
      EXPECT_EQ(difference(root, mirror->replica(root->name())), "");
    }
  }
}

TEST_P(Replication, RelaysChangesInBothDirections) {
  fillSample(*lab);
  publish();
  settle();
  Link relay(Link::End::initiator);
  Link far(Link::End::acceptor);
  relay.publish(copy(), flags());
  pump(relay, far);

  bool fromSource = true;
  for (Change const& change : sampleChanges()) {
    change.make(fromSource ? *lab : *Kox::dynamicCast<Zorva::Dir>(far.replica("lab")));
    fromSource = !fromSource;
    // A change from either side has two links to cross, so both pairs are pumped in turn until the
    // second has nothing left to move.
    do settle();
    while (pump(relay, far) > 0);
    ASSERT_EQ(settle(), "") << change.name;
    ASSERT_EQ(difference(lab, far.replica("lab")), "") << change.name;
  }
  EXPECT_TRUE(lab->subdir("disk"));
  EXPECT_FALSE(lab->suite("nightly"));
}

TEST_P(Replication, LetsEachEndPublishATreeThatRefersIntoTheOther) {
  Ptr<Zorva::Dir> const theirs = cycles.keep(dirFactory("theirs"));
  fillSample(*lab);
  fillSample(*theirs);
  publish();
  mirror->publish(theirs, flags());
  settle();

  auto const theirsHere = Kox::dynamicCast<Zorva::Dir>(source->replica("theirs"));
  lab->contextIs(theirsHere->subdir("net"));
  theirs->suiteIs("borrowed")->nodeIs(0, copy()->suite("nightly"));
  settle();
  EXPECT_EQ(difference({lab, theirsHere}, {copy(), theirs}), "");
  // A reference to the source's replica must come back to the mirror as the mirror's own original
  // and not as a copy.
  EXPECT_EQ(copy()->context(), theirs->subdir("net"));
}

TEST_F(LinkTest, EchoesNothingInEitherDirection) {
  fillSample(*lab);
  source->publish(lab);
  // The mirror says only how many changes it has taken, once after each batch.
  while (carry(*source, *mirror) > 0) continue;
  EXPECT_EQ(listed(carried(*mirror, *source)), "1 86");
  for (Change const& change : sampleChanges()) {
    change.make(*lab);
    while (carry(*source, *mirror) > 0) continue;
    ASSERT_EQ(listed(carried(*mirror, *source)), "1 86") << change.name;
    ASSERT_TRUE(mirror->idle()) << change.name;
  }

  fillSample(*copy());
  copy()->test("boot")->descriptionIs(longText(MiB));
  while (carry(*mirror, *source) > 0) continue;
  constexpr std::size_t settledMessage = 27;
  // Only the mirror has been drained, so the source may still owe its own count, one message of 27
  // bytes; more than that would be an echo.
  EXPECT_LE(pump(*source, *mirror), settledMessage);
  EXPECT_EQ(difference(copy(), lab), "");
}

TEST_F(LinkTest, KeepsUpWithOneReplicaWhileAnotherIsStalled) {
  fillSample(*lab);
  replicate();
  Link second(Link::End::acceptor);
  Link quick(Link::End::initiator);
  second.publish(lab);
  // Only the second link is pumped in the loop, so this argument and the changes pile up at the
  // first, which must not delay quick.
  lab->testIs("big")->argvIs(0, longText(smallestBuffer));
  for (Change const& change : sampleChanges()) {
    change.make(*lab);
    pump(second, quick);
    ASSERT_EQ(difference(lab, quick.replica("lab")), "") << change.name;
  }
  second.close();
  lab->cellIdIs(99);
  EXPECT_EQ(settle(), "");
}

TEST_F(LinkTest, LetsNoBusyRunStarveTheRest) {
  auto const busy = lab->testIs("busy")->runIs(1);
  auto const replica = replicate();
  busy->outputIs(longText(200'000));
  fillSample(*lab->subdirIs("quiet"));
  busy->exitCodeIs(3);
  for (unsigned round = 1; round <= 40; ++round) {
    // A fresh text in every round keeps the output owed all the time. Were it served first each
    // time, quiet and the exit code, both set earlier, would wait for as long as the writing goes
    // on.
    busy->outputIs(longText(200'000, round));
    carry(*source, *mirror);
  }
  ASSERT_TRUE(replica->subdir("quiet"));
  EXPECT_EQ(replica->subdir("quiet")->subdir("net")->test("ping")->run(1)->exitCode(), -2);
  EXPECT_EQ(replica->test("busy")->run(1)->exitCode(), 3);
  EXPECT_EQ(replica->test("busy")->run(1)->output().size(), 200'000U);
  EXPECT_EQ(settle(), "");
}

}  // namespace
