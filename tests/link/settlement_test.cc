// What an end lets go of once its peer has sent all it owed, and that a link owes that word too.
#include "tests/link/fixture.h"
#include "tests/link/frames.h"

namespace {

using namespace Support;

// Carries bytes as the manual's host does, and stops as soon as both links are idle.
void carryUntilIdle(Link& a, Link& b) {
  constexpr int maxTurns = 100;
  for (int turn = 0; turn < maxTurns; ++turn) {
    if (a.idle() && b.idle()) return;
    carry(a, b);
    carry(b, a);
  }
  ADD_FAILURE() << "the links do not become idle";
}

struct Drop {
  char const* name;
  // Gives the source a `ping` that only the tree holds, in a place where the replica can drop it.
  void (*prepare)(Zorva::Dir& lab);
  // Where `ping` is, in the tree of either end.
  Ptr<Kox::Entity> (*find)(Zorva::Dir& tree);
  // Has the replica let go of its copy of `ping`.
  void (*make)(Zorva::Dir& replica);
};

void PrintTo(Drop const& drop, std::ostream* out) { *out << drop.name; }

class Settlement : public LinkTest, public testing::WithParamInterface<Drop> {};

INSTANTIATE_TEST_SUITE_P(
    , Settlement,
    testing::Values(
        Drop{"removal", [](Zorva::Dir& lab) { lab.testIs("ping"); },
             [](Zorva::Dir& tree) -> Ptr<Kox::Entity> { return tree.test("ping"); },
             [](Zorva::Dir& replica) { replica.testDel("ping"); }},
        Drop{"reference",
             [](Zorva::Dir& lab) {
               lab.subdirIs("holder")->contextIs(lab.testIs("ping"));
               lab.testDel("ping");
             },
             [](Zorva::Dir& tree) -> Ptr<Kox::Entity> { return tree.subdir("holder")->context(); },
             [](Zorva::Dir& replica) { replica.subdir("holder")->contextIs(nullptr); }}),
    [](testing::TestParamInfo<Drop> const& info) { return std::string(info.param.name); });

// The source keeps what the replica dropped until it hears that nothing more is on its way. A
// change that leaves no room for a whole message after it keeps the same call of `outgoing` from
// saying so, and the link must not claim to be idle before a later call has.
TEST_P(Settlement, WhatThePeerDroppedDiesOnceBothLinksAreIdle) {
  GetParam().prepare(*lab);
  lab->testIs("ballast");
  Ptr<Zorva::Dir> const replica = replicate();
  Witness const original(GetParam().find(*lab));
  Witness const copied(GetParam().find(*replica));

  GetParam().make(*replica);
  // An argument travels as one message, however long.
  replica->test("ballast")->argvIs(0, longText(smallestBuffer - 2 * KiB));
  carryUntilIdle(*mirror, *source);

  EXPECT_EQ(difference(lab, replica), "");
  EXPECT_TRUE(original.sawDeath());
  EXPECT_TRUE(copied.sawDeath());
}

using SettlementAfterCrossing = LinkTest;

// The source's reactor puts a node of its own back where the replica's was to go, so the source
// binds none of the replica's identifiers. The replica still keeps its own node, which the
// source's replaced, until it hears that the source owes nothing.
TEST_F(SettlementAfterCrossing, AnEndThatHasBoundNothingOfThePeersStillSettles) {
  auto const suite = lab->suiteIs("all");
  suite->nodeIs(2, nullptr);
  connect(Flag::alwaysDefer);
  auto const copied = replicate()->suite("all");
  Journal journal;
  auto const refiller = watchWeakly<Zorva::Suite>(suite, journal);
  refiller->reaction = [&] {
    if (!suite->node(2)) suite->nodeIs(2, suite);
  };
  copied->nodeDel(2);
  Witness const replaced(copied->nodeIs(2, nullptr));
  EXPECT_EQ(settle(), "");
  EXPECT_TRUE(replaced.sawDeath());
}

// The adopter refers to a script of the publisher's that the publisher's transfer has yet to
// announce, and then takes out the directory that holds it. The reference waits for the script's
// identifier, and the removal goes first. The publisher keeps the script, which only the reference
// will lead to, until it hears that the adopter owes nothing: so the script stays whole at both
// ends, with the argument that the adopter's copy was still to receive.
TEST(SettlementAfterAdoption, AReferenceThatWaitsForAnIdentifierIsStillOwed) {
  CycleBreaker cycles;
  Ptr<Zorva::Dir> const lab = cycles.keep(Zorva::dirFactory("lab"));
  Ptr<Zorva::Dir> const older = cycles.keep(Zorva::dirFactory("lab"));
  lab->subdirIs("net")->subdirIs("deep")->testIs("one")->argvIs(0, "the publisher's");
  older->subdirIs("net")->subdirIs("deep")->testIs("one");
  // Its transfer fills the publisher's buffer before the script is announced.
  lab->testIs("ballast")->argvIs(0, longText(smallestBuffer - 2 * KiB));
  Link adopter{Link::End::initiator, {smallestBuffer, {}}};
  Link publisher{Link::End::acceptor, {smallestBuffer, {}}};
  adopter.adopt(older);
  publisher.publish(lab);
  carry(publisher, adopter);

  older->contextIs(older->subdir("net")->subdir("deep")->test("one"));
  older->subdirDel("net");
  ASSERT_EQ(listed(carried(adopter, publisher)), "8000000000000003 fffffefe");
  pump(adopter, publisher);

  EXPECT_EQ(difference(lab, older), "");
  for (Ptr<Zorva::Dir> const& root : {lab, older}) {
    auto const script = Kox::dynamicCast<Zorva::Script>(root->context());
    ASSERT_TRUE(script);
    EXPECT_EQ(script->argv(0).view(), "the publisher's");
  }
}

}  // namespace
