// Adopting again: a tree that an end adopted before, and changed while no link was up, meets the
// publisher's new transfer. Where the host changes it while that arrives, the two ends still agree.
#include <optional>

#include "tests/link/fixture.h"
#include "tests/link/frames.h"

namespace {

using namespace Support;

// The initiator announces a test ahead of a new pass over the tests of an adopted tree, since
// the context names it, and sends the test's own transfer before the pass adds it again. The
// acceptor's host changes the test in between, which the initiator has to hear of.
TEST(Readoption, AChangeToAMemberThatThePassHasYetToAddAgainArrives) {
  CycleBreaker cycles;
  auto const lab = cycles.keep(Zorva::dirFactory("lab"));
  auto const copy = cycles.keep(Zorva::dirFactory("lab"));
  for (int count = 0; count < 3000; ++count) lab->testIs("t" + std::to_string(count));
  auto const connect = [&](Link& initiator, Link& acceptor) {
    acceptor.adopt(copy);
    initiator.publish(lab);
  };
  {
    Link initiator{Link::End::initiator, {smallestBuffer, {}}};
    Link acceptor{Link::End::acceptor, {smallestBuffer, {}}};
    connect(initiator, acceptor);
    pump(initiator, acceptor);
  }
  lab->contextIs(lab->test("t1"));
  lab->test("t1")->descriptionIs("the initiator's");
  Link initiator{Link::End::initiator, {smallestBuffer, {}}};
  Link acceptor{Link::End::acceptor, {smallestBuffer, {}}};
  connect(initiator, acceptor);

  std::vector<Frame> frames;
  for (std::string bytes = taken(initiator); !bytes.empty(); bytes = taken(initiator)) {
    std::ranges::copy(Fuzz::framesOf(bytes), std::back_inserter(frames));
  }
  std::size_t at = 0;
  while (at < frames.size() && copy->test("t1")->description() != "the initiator's") {
    tell(acceptor, frames[at++]);
  }
  // The publish names the root first.
  ASSERT_EQ(frames.front().number, Kox::NboAttrLog::Message::publish);
  auto const addsAgain = [lab = frames.front().entity](Frame const& frame) {
    return frame.entity == lab && frame.number == Zorva::Dir::Attr::test &&
           frame.payload.starts_with(std::string("\0\0\0\2t1", 6));
  };
  ASSERT_TRUE(std::any_of(frames.begin() + at, frames.end(), addsAgain));

  copy->test("t1")->descriptionIs("the acceptor's");
  for (; at < frames.size(); ++at) tell(acceptor, frames[at]);
  pump(initiator, acceptor);
  EXPECT_EQ(difference(lab, copy), "");
  EXPECT_EQ(lab->test("t1")->description(), "the acceptor's");
}

// A host whose reactor puts node 5 of its suite back, with a test of its own, the first time that
// the node leaves.
struct PutNodeBack : Zorva::Suite::Notifiee {
  void onNode(unsigned key) override {
    auto const suite = notifier();
    if (key != 5 || suite->node(5) || std::exchange(hasPutBack, true)) return;
    suite->nodeIs(5, test);
  }
  Ptr<Zorva::Test> test;
  bool hasPutBack = false;
};

// After a reconnect, the publisher's pass over a suite's nodes adds again a node whose test is
// outside the trees, and so a new copy at the adopter. As that takes the adopter's node out, the
// reactor puts one back. At the acceptor, its announcement would wait for the end of the pass,
// which sweeps it, and the key would go back empty at both ends: it gives way to the initiator's
// node at once. At the initiator, the pass's end spares it, and it stands at both.
TEST(Readoption, ANodeThatAReactorPutsBackAsThePassArrivesIsTheInitiatorsChoice) {
  for (bool const initiatorAdopts : {false, true}) {
    SCOPED_TRACE(initiatorAdopts ? "the initiator adopts" : "the acceptor adopts");
    CycleBreaker cycles;
    auto const lab = cycles.keep(Zorva::dirFactory("lab"));
    auto const copy = cycles.keep(Zorva::dirFactory("lab"));
    auto const outside = cycles.keep(Zorva::dirFactory("outside"));
    lab->testIs("one");
    lab->suiteIs("all")->nodeIs(5, outside->testIs("stranger"))->pathIs("the publisher's");
    auto const connect = [&](Link& initiator, Link& acceptor) {
      (initiatorAdopts ? initiator : acceptor).adopt(copy);
      (initiatorAdopts ? acceptor : initiator).publish(lab);
    };
    {
      Link initiator(Link::End::initiator), acceptor(Link::End::acceptor);
      connect(initiator, acceptor);
      pump(initiator, acceptor);
    }
    auto const reactor = Kox::make<PutNodeBack>();
    reactor->test = copy->test("one");
    reactor->notifierIs(copy->suite("all"));
    reactor->isRegisteredNotifieeIs(true);
    Link initiator(Link::End::initiator), acceptor(Link::End::acceptor);
    connect(initiator, acceptor);
    pump(initiator, acceptor);

    EXPECT_EQ(difference(lab, copy), "");
    EXPECT_TRUE(reactor->hasPutBack);
    auto const node = copy->suite("all")->node(5);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->test()->name(), initiatorAdopts ? "one" : "stranger");
    EXPECT_EQ(node->path(), initiatorAdopts ? "" : "the publisher's");
    reactor->notifierIs(nullptr);
  }
}

// A host whose reactor has its root refer to the suite "mine" as soon as that leaves the directory.
struct LeadBack : Zorva::Dir::Notifiee {
  void onSuite(Kox::Name name) override {
    if (name != "mine" || notifier()->suite(name) || !suite) return;
    root->contextIs(std::exchange(suite, nullptr));
  }
  Ptr<Zorva::Dir> root;
  Ptr<Zorva::Suite> suite;
};

// The initiator's pass over the suites after a reconnect removes the suite "mine" at the acceptor,
// which had made it while no link was up, or had it from the initiator, which removed it meanwhile.
// A reactor has the acceptor's tree lead to it again. The acceptor's own stays whole and reaches
// the initiator so; a copy is emptied, as its original died.
TEST(Readoption, WhatThePassRemovesLivesAsItsMakerKeepsItWhereTheHostLeadsToItAgain) {
  for (bool const acceptorsOwn : {true, false}) {
    SCOPED_TRACE(acceptorsOwn ? "the acceptor's own" : "a copy of the initiator's");
    CycleBreaker cycles;
    auto const lab = cycles.keep(Zorva::dirFactory("lab"));
    auto const copy = cycles.keep(Zorva::dirFactory("lab"));
    lab->subdirIs("net")->suiteIs("mine")->nodeIs(0, nullptr)->pathIs("the maker's");
    auto const connect = [&](Link& initiator, Link& acceptor) {
      acceptor.adopt(copy);
      initiator.publish(lab);
      pump(initiator, acceptor);
    };
    {
      Link initiator(Link::End::initiator), acceptor(Link::End::acceptor);
      connect(initiator, acceptor);
    }
    lab->subdir("net")->suiteDel("mine");
    auto const net = copy->subdir("net");
    if (acceptorsOwn) net->suiteDel("mine");
    auto const reactor = Kox::make<LeadBack>();
    reactor->root = copy;
    reactor->suite = acceptorsOwn ? net->suiteIs("mine") : net->suite("mine");
    if (acceptorsOwn) reactor->suite->nodeIs(0, nullptr)->pathIs("the maker's");
    reactor->notifierIs(net);
    reactor->isRegisteredNotifieeIs(true);
    Link initiator(Link::End::initiator), acceptor(Link::End::acceptor);
    connect(initiator, acceptor);

    EXPECT_EQ(difference(lab, copy), "");
    EXPECT_FALSE(net->suite("mine"));
    auto const mine = Kox::dynamicCast<Zorva::Suite>(copy->context());
    ASSERT_TRUE(mine);
    auto const node = mine->node(0);
    std::string_view const expected = acceptorsOwn ? "the maker's" : "nothing";
    EXPECT_EQ(node ? node->path().view() : "nothing", expected);
    reactor->notifierIs(nullptr);
  }
}

// A host whose reactor, the first time that argument 0 or 1 of its script leaves, sets the other.
struct SetOtherArgument : Zorva::Script::Notifiee {
  void onArgv(Zorva::ArgIndex index) override {
    auto const script = notifier();
    if (index.value() > 1 || script->argvMap()[index] || set) return;
    set = 1 - index.value();
    script->argvIs(*set, "set as the other left");
  }
  std::optional<unsigned> set;  // The argument that it set.
};

// `lab` with script "one", published and adopted once, after which the adopting host sets
// arguments 0 and 1 of its copy while no link is up. On the next link, the publisher's pass over
// the arguments has neither of them, so its end takes them out at the adopter.
class ArgumentsSetOffline {
 public:
  explicit ArgumentsSetOffline(bool initiatorAdopts) : initiatorAdopts_(initiatorAdopts) {
    lab->testIs("one");
    {
      Link initiator(Link::End::initiator), acceptor(Link::End::acceptor);
      connect(initiator, acceptor);
      pump(initiator, acceptor);
    }
    script->argvIs(0, "the adopter's");
    script->argvIs(1, "the adopter's");
  }

  void connect(Link& initiator, Link& acceptor) {
    adopter(initiator, acceptor).adopt(copy);
    publisher(initiator, acceptor).publish(lab);
  }
  Link& adopter(Link& initiator, Link& acceptor) const {
    return initiatorAdopts_ ? initiator : acceptor;
  }
  Link& publisher(Link& initiator, Link& acceptor) const {
    return initiatorAdopts_ ? acceptor : initiator;
  }

  CycleBreaker cycles;
  Ptr<Zorva::Dir> lab = cycles.keep(Zorva::dirFactory("lab"));
  Ptr<Zorva::Dir> copy = cycles.keep(Zorva::dirFactory("lab"));
  Ptr<Zorva::Script> script = copy->testIs("one");

 private:
  bool initiatorAdopts_;
};

// As the first argument leaves, the reactor sets the other, which the end has yet to reach: a
// change made after taking the end marker, which the publisher takes, and which stands at both.
TEST(Readoption, AnArgumentThatAReactorSetsAsThePassEndsStands) {
  for (bool const initiatorAdopts : {false, true}) {
    SCOPED_TRACE(initiatorAdopts ? "the initiator adopts" : "the acceptor adopts");
    ArgumentsSetOffline offline(initiatorAdopts);
    auto const reactor = Kox::make<SetOtherArgument>();
    reactor->notifierIs(offline.script);
    reactor->isRegisteredNotifieeIs(true);
    Link initiator(Link::End::initiator), acceptor(Link::End::acceptor);
    offline.connect(initiator, acceptor);
    pump(initiator, acceptor);

    EXPECT_EQ(difference(offline.lab, offline.copy), "");
    ASSERT_TRUE(reactor->set);
    auto const published = offline.lab->test("one");
    EXPECT_EQ(published->argv(*reactor->set), "set as the other left");
    EXPECT_FALSE(published->argvMap()[1 - *reactor->set]);
    reactor->notifierIs(nullptr);
  }
}

// The adopter's host set arguments 0 and 1 of the script that the pass over the tests sends last,
// while no link was up. On the next link the publisher's context names that script, so its
// transfer, with a pass over its arguments that has neither, goes ahead of the long pass over the
// tests that adds it again. The end of the pass
// over the arguments takes them out while "t1" is marked, and the adopter's reactor sets one of
// them again meanwhile. That change waits until "t1" is added again, so it follows the end marker
// as a change that need not wait does, and stands at both ends as that one does.
TEST(Readoption, AnArgumentThatAReactorSetsWhileItsScriptIsMarkedStands) {
  for (bool const initiatorAdopts : {false, true}) {
    SCOPED_TRACE(initiatorAdopts ? "the initiator adopts" : "the acceptor adopts");
    CycleBreaker cycles;
    auto const lab = cycles.keep(Zorva::dirFactory("lab"));
    auto const copy = cycles.keep(Zorva::dirFactory("lab"));
    // More than the log holds announcements of, so that the pass over them takes a while.
    for (int count = 0; count < 1000; ++count) lab->testIs("t" + std::to_string(count));
    Kox::Name last;
    for (auto it = lab->testIteratorConst(); it; it.advance()) last = it.key();
    auto const connect = [&](Link& initiator, Link& acceptor) {
      (initiatorAdopts ? initiator : acceptor).adopt(copy);
      (initiatorAdopts ? acceptor : initiator).publish(lab);
    };
    {
      Link initiator{Link::End::initiator, {smallestBuffer, {}}};
      Link acceptor{Link::End::acceptor, {smallestBuffer, {}}};
      connect(initiator, acceptor);
      pump(initiator, acceptor);
    }
    lab->contextIs(lab->test(last));
    auto const script = copy->test(last);
    script->argvIs(0, "the adopter's");
    script->argvIs(1, "the adopter's");
    auto const reactor = Kox::make<SetOtherArgument>();
    reactor->notifierIs(script);
    reactor->isRegisteredNotifieeIs(true);
    Link initiator{Link::End::initiator, {smallestBuffer, {}}};
    Link acceptor{Link::End::acceptor, {smallestBuffer, {}}};
    connect(initiator, acceptor);
    pump(initiator, acceptor);

    EXPECT_EQ(difference(lab, copy), "");
    ASSERT_TRUE(reactor->set);
    EXPECT_EQ(lab->test(last)->argv(*reactor->set), "set as the other left");
    EXPECT_FALSE(lab->test(last)->argvMap()[1 - *reactor->set]);
    reactor->notifierIs(nullptr);
  }
}

// The adopting host sets argument 0 again while the pass arrives, after its begin marker. At the
// acceptor that change waits for the end of the pass, which takes it out; at the initiator it
// crossed the pass, and stands at both.
TEST(Readoption, AnArgumentSetAgainWhileThePassArrivesIsTheInitiatorsChoice) {
  for (bool const initiatorAdopts : {false, true}) {
    SCOPED_TRACE(initiatorAdopts ? "the initiator adopts" : "the acceptor adopts");
    ArgumentsSetOffline offline(initiatorAdopts);
    Link initiator(Link::End::initiator), acceptor(Link::End::acceptor);
    offline.connect(initiator, acceptor);
    Link& adopter = offline.adopter(initiator, acceptor);
    std::vector<Frame> const frames = Fuzz::framesOf(taken(offline.publisher(initiator, acceptor)));
    std::size_t const begin =
        markerOf(frames, Zorva::Script::Attr::argv, Kox::StreamAdapter::attrTransactionBegin);
    ASSERT_LT(begin, frames.size());
    for (std::size_t at = 0; at <= begin; ++at) tell(adopter, frames[at]);
    offline.script->argvIs(0, "set again meanwhile");
    for (std::size_t at = begin + 1; at < frames.size(); ++at) tell(adopter, frames[at]);
    pump(initiator, acceptor);

    EXPECT_EQ(difference(offline.lab, offline.copy), "");
    auto const published = offline.lab->test("one");
    EXPECT_EQ(published->argvMap()[0] != nullptr, initiatorAdopts);
    EXPECT_EQ(published->argv(0), initiatorAdopts ? "set again meanwhile" : "");
    EXPECT_FALSE(published->argvMap()[1]);
  }
}

// The adopter relays its copy to a third host over a link that it opens while the pass arrives.
// Its own pass over the arguments to that host, which sends argument 1 before the end of the
// publisher's pass, leaves that end to take argument 1 out, at the adopter and then at the third.
TEST(Readoption, AnArgumentThatTheAdopterRelaysMeanwhileStillGoes) {
  ArgumentsSetOffline offline(false);
  offline.script->argvDel(0);
  auto const relayed = offline.cycles.keep(Zorva::dirFactory("lab"));
  Link initiator(Link::End::initiator), acceptor(Link::End::acceptor);
  offline.connect(initiator, acceptor);
  std::vector<Frame> const frames = Fuzz::framesOf(taken(initiator));
  std::size_t const end =
      markerOf(frames, Zorva::Script::Attr::argv, Kox::StreamAdapter::attrTransactionEnd);
  ASSERT_LT(end, frames.size());
  for (std::size_t at = 0; at < end; ++at) tell(acceptor, frames[at]);
  Link relay(Link::End::initiator), third(Link::End::acceptor);
  third.adopt(relayed);
  relay.publish(offline.copy);
  pump(relay, third);
  ASSERT_EQ(relayed->test("one")->argv(1), "the adopter's");
  for (std::size_t at = end; at < frames.size(); ++at) tell(acceptor, frames[at]);
  pump(initiator, acceptor);
  pump(relay, third);

  EXPECT_EQ(difference(offline.lab, offline.copy), "");
  EXPECT_EQ(difference(offline.copy, relayed), "");
  EXPECT_FALSE(offline.copy->test("one")->argvMap()[1]);
}

// `lab` with script "one", which has an argument and may have a run, and which the acceptor
// publishes and the initiator adopts. The script is in `lab`, or in its directory "bench". The
// publisher takes the script out while no link is up. On the next link the adopter names its copy
// again while the pass over the tests arrives, so the copy stands at both ends as the adopter's
// own.
class NamedAgainByTheAdopter {
 public:
  explicit NamedAgainByTheAdopter(bool withRun, bool inBench = false) : inBench_(inBench) {
    if (inBench) lab->subdirIs("bench");
    auto const script = cycles.keep(home(lab)->testIs("one"));
    script->argvIs(0, "the script's");
    // The run refers to its script, so that the copy's run alone keeps the copy alive.
    if (withRun) script->runIs(1)->outputIs("the run's");
    lab->subdirIs("net");
    Link firstInitiator(Link::End::initiator), firstAcceptor(Link::End::acceptor);
    connect(firstInitiator, firstAcceptor);
    pump(firstInitiator, firstAcceptor);
  }

  // The directory of the script in this tree.
  Ptr<Zorva::Dir> home(Ptr<Zorva::Dir> const& root) const {
    return inBench_ ? root->subdir("bench") : root;
  }

  void nameAgain() {
    home(lab)->testDel("one");
    connect(initiator, acceptor);
    std::vector<Frame> const frames = Fuzz::framesOf(taken(acceptor));
    std::size_t const begin =
        markerOf(frames, Zorva::Dir::Attr::test, Kox::StreamAdapter::attrTransactionBegin);
    ASSERT_LT(begin, frames.size());
    for (std::size_t at = 0; at <= begin; ++at) tell(initiator, frames[at]);
    home(copy)->testNotify("one");
    for (std::size_t at = begin + 1; at < frames.size(); ++at) tell(initiator, frames[at]);
    pump(initiator, acceptor);
    ASSERT_EQ(difference(lab, copy), "");
    ASSERT_TRUE(home(lab)->test("one"));
  }

  CycleBreaker cycles;
  Ptr<Zorva::Dir> lab = cycles.keep(Zorva::dirFactory("lab"));
  Ptr<Zorva::Dir> copy = cycles.keep(Zorva::dirFactory("lab"));
  Link initiator{Link::End::initiator};
  Link acceptor{Link::End::acceptor};

 private:
  void connect(Link& adopter, Link& publisher) {
    adopter.adopt(copy);
    publisher.publish(lab);
  }

  bool inBench_;
};

// When the publisher's host then puts another script under that name, the adopter's script is
// still its own, which it keeps with its run, and the publisher's copy of it is left whole too:
// only an adopted member that the peer never knew goes as its original did.
TEST(Readoption, AScriptThatTheInitiatorNamedAgainStaysWholeOnceThePeerReplacesIt) {
  NamedAgainByTheAdopter named(true);
  auto const adopters = named.cycles.keep(named.copy->test("one"));
  ASSERT_NO_FATAL_FAILURE(named.nameAgain());
  auto const publishers = named.cycles.keep(named.lab->test("one"));

  named.lab->testDel("one");
  named.lab->testIs("one");
  pump(named.initiator, named.acceptor);

  EXPECT_EQ(difference(named.lab, named.copy), "");
  EXPECT_NE(named.copy->test("one"), adopters);
  for (Ptr<Zorva::Script> const& script : {adopters, publishers}) {
    auto const run = script->run(1);
    EXPECT_EQ(run ? run->output().view() : "nothing", "the run's");
  }
}

// When the publisher's host then takes the script out and refers to it from another directory,
// the adopter's host holds it no longer, and only the reference that follows the removal leads to
// it. The adopter keeps its own until the publisher has sent all it owed, as it keeps any of its
// own that the peer dropped, so the reference finds the script whole at both ends.
TEST(Readoption, AScriptThatTheInitiatorNamedAgainOutlivesThePeersRemovalWhileAReferenceFollows) {
  NamedAgainByTheAdopter named(false);
  ASSERT_NO_FATAL_FAILURE(named.nameAgain());
  auto const publishers = named.lab->test("one");

  named.lab->testDel("one");
  named.lab->subdir("net")->contextIs(publishers);
  pump(named.initiator, named.acceptor);

  EXPECT_EQ(difference(named.lab, named.copy), "");
  for (Ptr<Zorva::Dir> const& root : {named.lab, named.copy}) {
    auto const script = Kox::dynamicCast<Zorva::Script>(root->subdir("net")->context());
    ASSERT_TRUE(script);
    EXPECT_EQ(script->argv(0), "the script's");
  }
}

// When the publisher's host then takes out the directory that holds the script, whose death
// releases the adopter's copy of it, the script is still the adopter's own there: it leaves the
// tree whole, with its argument and its run, at both ends, as it left the publisher's.
TEST(Readoption, AScriptThatTheInitiatorNamedAgainStaysWholeWhenThePeerTakesOutItsDirectory) {
  NamedAgainByTheAdopter named(true, true);
  auto const adopters = named.cycles.keep(named.copy->subdir("bench")->test("one"));
  ASSERT_NO_FATAL_FAILURE(named.nameAgain());
  auto const publishers = named.cycles.keep(named.lab->subdir("bench")->test("one"));
  Witness const bench(named.copy->subdir("bench"));

  named.lab->subdirDel("bench");
  pump(named.initiator, named.acceptor);

  EXPECT_EQ(difference(named.lab, named.copy), "");
  EXPECT_TRUE(bench.sawDeath());
  for (Ptr<Zorva::Script> const& script : {adopters, publishers}) {
    EXPECT_EQ(script->argv(0), "the script's");
    auto const run = script->run(1);
    EXPECT_EQ(run ? run->output().view() : "nothing", "the run's");
  }
}

}  // namespace
