// Bringing an older replica up to date in place.
#include "tests/link/fixture.h"

namespace {

using namespace Support;
using Zorva::dirFactory;

class Adoption : public LinkTest {
 protected:
  // A replica of `lab` as it is now, whose link has gone.
  Ptr<Zorva::Dir> staleReplica() {
    Ptr<Zorva::Dir> const replica = cycles.keep(replicate());
    connect();
    return replica;
  }
};

TEST_F(Adoption, CatchesUpWithEachChangeAndDiscardsEachOfItsOwn) {
  for (bool const sourceChanges : {true, false}) {
    for (Change const& change : sampleChanges()) {
      Ends ends;
      fillSample(*ends.lab);
      Ptr<Zorva::Dir> const older = ends.replicate();
      ends.connect();
      change.make(sourceChanges ? *ends.lab : *older);
      std::string const before = Survey({ends.lab}).text();
      ends.reconnect(older);
      EXPECT_EQ(ends.settle(), "") << change.name;
      EXPECT_EQ(ends.copy(), older) << change.name;
      EXPECT_TRUE(Survey({ends.lab}).text() == before) << change.name;
    }
  }
}

TEST_F(Adoption, KeepsTheEntitiesAndTellsTheirReactorsOnlyWhatDiffers) {
  fillSample(*lab);
  auto const older = staleReplica();
  Audience audience(older);
  lab->subdir("net")->test("ping")->run(1)->exitCodeIs(0);
  reconnect(older);
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(audience.journal.take(), "exitCode");

  for (Change const& change : sampleChanges()) change.make(*older);
  EXPECT_EQ(settle(), "");
  EXPECT_TRUE(lab->subdir("disk"));
}

// So a host can watch a replica from the first byte: its reactors hear each member arrive.
TEST_F(Adoption, OfAnEmptyTreeTellsItsReactorsOfTheWholeFirstTransfer) {
  fillSample(*lab);
  Ptr<Zorva::Dir> const empty = cycles.keep(dirFactory("lab"));
  Audience audience(empty);
  reconnect(empty);
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(copy(), empty);
  EXPECT_EQ(audience.journal.take(), "subdir(net) suite(nightly) context");
}

TEST_F(Adoption, TakesApartWhatItSweeps) {
  fillSample(*lab->subdirIs("gone"));
  auto const older = staleReplica();
  Witness const script(older->subdir("gone")->subdir("net")->test("ping"));
  Witness const suite(older->subdir("gone")->suite("nightly"));
  cycles.keep(lab->subdirDel("gone"));
  reconnect(older);
  EXPECT_EQ(settle(), "");
  EXPECT_TRUE(script.sawDeath());
  EXPECT_TRUE(suite.sawDeath());
}

// The peer never hears of a member that the host takes out before the peer's transfer reaches it,
// and sends no settlement to an end that named nothing: the link lets go of it all the same.
TEST_F(Adoption, LetsGoOfAMemberThatTheHostTookOutBeforeThePeerAnnouncedIt) {
  fillSample(*lab);
  auto const older = staleReplica();
  reconnect(older);
  while (!mirror->replica("lab")) carry(*source, *mirror, 1);
  Witness const node(older->suite("nightly")->nodeDel(0xffffffff));
  EXPECT_EQ(settle(), "");
  EXPECT_TRUE(node.sawDeath());
}

// The peer takes an owner out of the tree once its transfer has bound the copy, and before the
// owner's own pass reaches what the copy holds: the suite's node, which the host holds, directly or
// under the copy of the suite, which the pass has yet to announce. That node is the peer's to
// sweep, or to take apart with the owner's release: it keeps no pin once the host lets go of it.
TEST_F(Adoption, TakesApartWhatLeavesWithAnOwnerThatThePeerTookOut) {
  for (bool const isUnderSubdir : {false, true}) {
    for (bool const ownerDies : {false, true}) {
      SCOPED_TRACE(isUnderSubdir ? "the suite is in a subdir" : "the suite is the owner");
      SCOPED_TRACE(ownerDies ? "released with the owner" : "swept by a pass");
      Ends ends;
      Ptr<Kox::Entity> owner;
      Ptr<Zorva::Suite> suite;
      // Each holds the owner's pass back.
      if (isUnderSubdir) {
        auto const box = ends.lab->subdirIs("box");
        for (int count = 0; count < 3000; ++count) box->testIs(std::to_string(count));
        suite = box->suiteIs("nightly");
        owner = box;
      } else {
        suite = ends.lab->suiteIs("nightly");
        suite->descriptionIs(longText(4 * smallestBuffer, 1));
        owner = suite;
      }
      suite->nodeIs(0, nullptr)->isNondestructingIs(true);
      Ptr<Zorva::Dir> const older = ends.cycles.keep(ends.replicate());
      ends.cycles.keep(suite->nodeDel(0));
      auto const ownerCopy = [&]() -> Ptr<Kox::Entity> {
        if (isUnderSubdir) return older->subdir("box");
        return older->suite("nightly");
      };
      Ptr<Zorva::Suite::Node> held =
          (isUnderSubdir ? older->subdir("box")->suite("nightly") : older->suite("nightly"))
              ->node(0);
      Witness const node(held);

      ends.reconnect(older);
      while (!ownerCopy()->koxNboAttrLogSa(nullptr)) {
        ASSERT_GT(carry(*ends.source, *ends.mirror, 1), 0U);
      }
      ASSERT_TRUE(held->parent());
      if (isUnderSubdir) {
        ends.lab->subdirDel("box");
      } else {
        ends.lab->suiteDel("nightly");
      }
      while (ownerCopy()) ASSERT_GT(carry(*ends.source, *ends.mirror, 1), 0U);
      if (ownerDies) owner = suite = nullptr;
      EXPECT_EQ(ends.settle(), "");
      held = nullptr;
      EXPECT_TRUE(node.sawDeath());
    }
  }
}

TEST_F(Adoption, ReplacesTheCopyOfAReferencedTreeAndFreesTheOldOne) {
  Ptr<Zorva::Dir> const other = cycles.keep(dirFactory("other"));
  fillSample(*other);
  lab->contextIs(other);
  auto const older = staleReplica();
  Witness const script(Kox::dynamicCast<Zorva::Dir>(older->context())->subdir("net")->test("ping"));
  reconnect(older);
  EXPECT_EQ(settle(), "");
  mirror->close();
  EXPECT_TRUE(script.sawDeath());
}

TEST_F(Adoption, RecoversFromAConnectionThatDropsAtAnyPoint) {
  fillSample(*lab);
  Ptr<Zorva::Dir> const replica = cycles.keep(dirFactory("lab"));
  for (std::size_t cut = 0;; cut += 37) {
    reconnect(replica);
    bool const wasWhole = carry(*source, *mirror, cut) < cut;
    reconnect(replica);
    ASSERT_EQ(settle(), "") << cut;
    if (wasWhole) break;
    connect();
    for (Change const& change : sampleChanges()) change.make(*replica);
    replica->test("boot")->runDelAll();
  }
}

TEST_F(Adoption, LeavesATreeOfAnotherNameOrTypeAlone) {
  auto const namesake = Kox::make<Zorva::Script>("lab");
  namesake->argvIs(0, "mine");
  auto const stranger = dirFactory("stranger");
  stranger->subdirIs("mine");
  mirror->adopt(namesake);
  mirror->adopt(stranger);
  lab->contextIs(dirFactory("stranger"));  // Referenced, which is not published.
  replicate();
  EXPECT_EQ(settle(), "");
  EXPECT_FALSE(mirror->replica("stranger"));
  mirror->close();
  EXPECT_EQ(namesake->argv(0), "mine");
  EXPECT_TRUE(stranger->subdir("mine"));
}

TEST_F(Adoption, HoldsBackAReferenceIntoTheTreeUntilThePeerHasAnnouncedIt) {
  fillSample(*lab);
  auto const older = staleReplica();
  Ptr<Zorva::Dir> const notes = cycles.keep(dirFactory("notes"));
  notes->contextIs(older->subdir("net"));
  notes->cellIdIs(5);
  mirror->adopt(older);
  mirror->publish(notes);
  while (carry(*mirror, *source) > 0) continue;
  auto const notesThere = Kox::dynamicCast<Zorva::Dir>(source->replica("notes"));
  EXPECT_FALSE(mirror->idle());
  EXPECT_FALSE(notesThere->context());
  EXPECT_EQ(notesThere->cellId(), 5);

  source->publish(lab);
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(notesThere->context(), lab->subdir("net"));
}

TEST_F(Adoption, LetsTwoEndsAdoptTreesThatReferIntoEachOther) {
  Ptr<Zorva::Dir> const theirs = cycles.keep(dirFactory("theirs"));
  fillSample(*lab);
  fillSample(*theirs);
  mirror->publish(theirs);
  Ptr<Zorva::Dir> const labThere = cycles.keep(replicate());
  auto const theirsHere = cycles.keep(Kox::dynamicCast<Zorva::Dir>(source->replica("theirs")));
  lab->contextIs(theirsHere->suite("nightly")->run(0));
  theirs->contextIs(labThere->suite("nightly")->run(0));
  lab->suite("nightly")->nodeIs(1, theirsHere->suite("nightly"));
  theirs->suite("nightly")->nodeIs(1, labThere->suite("nightly"));

  reconnect(labThere);
  source->adopt(theirsHere);
  mirror->publish(theirs);
  pump(*source, *mirror);
  EXPECT_EQ(difference({lab, theirsHere}, {labThere, theirs}), "");
}

}  // namespace
