// Faults that the simulation met, each in its smallest form.
#include "kox/attrlog/demuxer.h"
#include "tests/link/fixture.h"

namespace {

using namespace Support;

class FoundBySimulation : public LinkTest {
 protected:
  // A script in no directory. Its run keeps it alive, and each link makes a new copy of it.
  Ptr<Zorva::Script> const script = [this] {
    auto made = cycles.keep(Kox::make<Zorva::Script>("loose"));
    made->runIs(1);
    return made;
  }();
};

TEST_F(FoundBySimulation, AdoptionFreesTheEarlierCopyOfALooseEntityAtOnce) {
  script->isNondestructingIs(true);
  lab->contextIs(script);
  auto const replica = replicate();
  Witness const earlier(replica->context());

  reconnect(replica);
  EXPECT_EQ(settle(), "");
  EXPECT_TRUE(earlier.sawDeath());
  cycles.keep(replica);
}

TEST_F(FoundBySimulation, ASweptNodeDoesNotHideEarlierCopiesFromEachOther) {
  auto const holder = Zorva::dirFactory("holder");
  holder->isNondestructingIs(true);
  holder->contextIs(lab->suiteIs("all")->nodeIs(0, script));
  lab->contextIs(holder);
  auto const replica = replicate();
  Witness const earlier(replica->suite("all")->node(0)->test());

  reconnect(replica);
  EXPECT_EQ(settle(), "");
  EXPECT_TRUE(earlier.sawDeath());
  cycles.keep(replica);
}

TEST_F(FoundBySimulation, ClosingFreesWhatOnlyAnUnwantedReplicaRefersTo) {
  lab->contextIs(script);
  Witness const made(replicate()->context());
  connect();
  EXPECT_TRUE(made.sawDeath());

  auto replica = replicate();
  Witness const offered(replica->context());
  reconnect(std::exchange(replica, nullptr));
  mirror->close();
  EXPECT_TRUE(offered.sawDeath());
}

TEST_F(FoundBySimulation, AReactorThatRefillsAReplacedKeyDoesNotFailTheLink) {
  auto const suite = lab->suiteIs("all");
  suite->nodeIs(0, nullptr);
  auto const copied = replicate(Flag::alwaysDefer)->suite("all");
  Journal journal;
  auto const refiller = watchWeakly<Zorva::Suite>(copied, journal);
  refiller->reaction = [&] {
    if (!copied->node(0)) copied->nodeIs(0, nullptr);
  };

  suite->nodeDel(0);
  suite->nodeIs(0, script);
  EXPECT_NO_THROW(pump(*source, *mirror));
}

TEST_F(FoundBySimulation, AMemberIsNotOfferedForEverToAnOwnerThatThePeerHasForgotten) {
  auto const net = lab->subdirIs("net");
  // Crossing writes can leave an identifier bound at one end only.
  auto const adapter = replicate()->subdir("net")->koxNboAttrLogSa(nullptr);
  adapter->streamDemuxer()->retire(*adapter);

  net->testIs("ping");
  for (int round = 0; round < 10; ++round) {
    carry(*source, *mirror);
    carry(*mirror, *source);
  }
  ASSERT_TRUE(source->idle() && mirror->idle());
  EXPECT_EQ(settle(), "");
}

TEST_F(FoundBySimulation, ANodeThatWasTurnedAwayIsNotAcceptedUnderItsOldIdentifier) {
  auto const annex = Zorva::dirFactory("annex");
  annex->testIs("ping");
  mirror->publish(annex);
  auto const suite = lab->suiteIs("all");
  replicate();

  // The node's test dies at its own end while the node is on its way there.
  auto const doomed = Kox::dynamicCast<Zorva::Dir>(source->replica("annex"))->test("ping");
  annex->testDel("ping");
  auto const node = suite->nodeIs(0, doomed);
  carry(*mirror, *source);
  // This announcement would do, but the answer to the first is going to give the node a new name.
  suite->nodeNotify(0);
  lab->contextIs(node);

  EXPECT_EQ(settle(), "");
  EXPECT_EQ(copy()->context(), copy()->suite("all")->node(0));
}

}  // namespace
