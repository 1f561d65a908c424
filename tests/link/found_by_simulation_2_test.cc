// Entities of one end that the peer's changes let go of while a reference that the peer took is
// still to come, each in its smallest form. The peer's host fills the copy, and must not lose that.
#include "tests/link/fixture.h"

namespace {

using namespace Support;

class FoundBySimulation2 : public LinkTest {
 protected:
  // The mirror publishes `annex`. Each test gives it a loose script of the mirror's to refer to.
  FoundBySimulation2() {
    mirror->publish(annex);
    replicate();
  }

  // The source's copy of what `annex` refers to, once the links are idle.
  Ptr<Zorva::Script> copyOfContext() {
    pump(*source, *mirror);
    return Kox::dynamicCast<Zorva::Script>(
        Kox::dynamicCast<Zorva::Dir>(source->replica("annex"))->context());
  }

  Ptr<Zorva::Dir> const annex = cycles.keep(Zorva::dirFactory("annex"));
};

// Only its pin kept the mirror's script alive, and the source drops that just before it refers to
// the script from its own tree.
TEST_F(FoundBySimulation2, ThePeersUnpinningWaitsForItsSettlement) {
  auto loose = Kox::make<Zorva::Script>("loose");
  loose->isNondestructingIs(true);
  annex->contextIs(loose);
  Ptr<Zorva::Script> const copy = cycles.keep(copyOfContext());
  ASSERT_TRUE(copy);
  Witness const original(loose);
  annex->contextIs(nullptr);
  loose = nullptr;
  pump(*source, *mirror);

  copy->argvIs(0, "kept");
  copy->isNondestructingIs(false);
  lab->contextIs(copy);

  EXPECT_EQ(settle(), "");
  EXPECT_FALSE(original.sawDeath());
  EXPECT_EQ(copy->argv(0), "kept");
}

// The source refers to its copy of the mirror's run after the mirror has let go of the run, and the
// run's test is left only to what the source dropped. The mirror asks for the run again, and its
// answer names the test.
TEST_F(FoundBySimulation2, ASettlementWrittenBeforeTheAnswerToARequestKeepsWhatTheAnswerNames) {
  auto loose = Kox::make<Zorva::Script>("loose");
  loose->runIs(1);  // The run holds the script, and the script holds the run.
  annex->contextIs(loose);
  Ptr<Zorva::Script> const copy = cycles.keep(copyOfContext());
  ASSERT_TRUE(copy && copy->run(1));
  Witness const original(loose);
  loose = nullptr;

  // The mirror's run dies at the source's settlement. Its release is held back.
  Ptr<Zorva::Script::Run> const run = copy->runDel(1);
  carry(*source, *mirror);
  ASSERT_TRUE(source->idle());

  Kox::dynamicCast<Zorva::Dir>(source->replica("annex"))->contextIs(nullptr);
  copy->argvIs(0, "kept");
  lab->contextIs(run);
  carry(*source, *mirror);

  EXPECT_EQ(settle(), "");
  EXPECT_FALSE(original.sawDeath());
  EXPECT_EQ(copy->argv(0), "kept");
}

}  // namespace
