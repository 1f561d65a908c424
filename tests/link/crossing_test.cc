// Two ends that fill one key before either has heard of the other's member: the key stays filled at
// both, and the initiator's member is the one that both keep.
#include "tests/link/fixture.h"
#include "tests/link/frames.h"

namespace {

using namespace Support;

// What one call of `outgoing` offers, taken.
std::vector<std::byte> take(Link& link) {
  auto const offered = link.outgoing();
  std::vector<std::byte> bytes(offered.begin(), offered.end());
  link.sent(bytes.size());
  return bytes;
}

// Each end writes before it has read what the other wrote.
void cross(Link& a, Link& b) {
  auto const fromA = take(a);
  auto const fromB = take(b);
  b.receive(fromA);
  a.receive(fromB);
}

// What a host adds under a key that the other host fills at the same time, and how it reads back.
struct Addition {
  char const* name;
  Ptr<Kox::Entity> (*add)(Zorva::Dir& tree, char const* output);
  std::string (*read)(Zorva::Dir& tree);
};

Addition const aRun{"Run",
                    [](Zorva::Dir& tree, char const* output) -> Ptr<Kox::Entity> {
                      auto run = tree.test("ping")->runIs(20);
                      run->outputIs(output);
                      return run;
                    },
                    [](Zorva::Dir& tree) {
                      auto const run = tree.test("ping")->run(20);
                      return run ? std::string(run->output().view()) : "nothing";
                    }};

// A member with members of its own: the one that wins keeps them.
Addition const aDirectoryWithATest{
    "DirectoryWithATest",
    [](Zorva::Dir& tree, char const* output) -> Ptr<Kox::Entity> {
      auto directory = tree.subdirIs("trace");
      directory->testIs("tcp")->descriptionIs(output);
      return directory;
    },
    [](Zorva::Dir& tree) {
      auto const directory = tree.subdir("trace");
      auto const test = directory ? directory->test("tcp") : nullptr;
      return test ? std::string(test->description().view()) : directory ? "no test" : "nothing";
    }};

struct Case {
  bool initiatorPublishes;
  Addition addition;
  // Whether each host goes on holding what it added.
  bool hostsHold;
};

void PrintTo(Case const& one, std::ostream* out) { *out << one.addition.name; }

class Crossing : public testing::TestWithParam<Case> {
 protected:
  Crossing() {
    lab->testIs("ping");
    Link& publisher = GetParam().initiatorPublishes ? initiator : acceptor;
    Link& reader = GetParam().initiatorPublishes ? acceptor : initiator;
    publisher.publish(lab);
    pump(initiator, acceptor);
    copy = cycles.keep(Kox::dynamicCast<Zorva::Dir>(reader.replica("lab")));
  }

  Zorva::Dir& at(Link const& end) {
    bool const isPublisher = (&end == &initiator) == GetParam().initiatorPublishes;
    return isPublisher ? *lab : *copy;
  }

  CycleBreaker cycles;
  Ptr<Zorva::Dir> lab = cycles.keep(Zorva::dirFactory("lab"));
  Ptr<Zorva::Dir> copy;
  Link initiator{Link::End::initiator, {smallestBuffer, {}}};
  Link acceptor{Link::End::acceptor, {smallestBuffer, {}}};
};

std::vector<Case> everyCase() {
  std::vector<Case> all;
  for (bool const initiatorPublishes : {true, false}) {
    for (Addition const& addition : {aRun, aDirectoryWithATest}) {
      for (bool const hostsHold : {false, true})
        all.push_back({initiatorPublishes, addition, hostsHold});
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(, Crossing, testing::ValuesIn(everyCase()),
                         [](testing::TestParamInfo<Case> const& info) {
                           Case const& one = info.param;
                           return std::string(one.initiatorPublishes ? "InitiatorPublishes"
                                                                     : "AcceptorPublishes") +
                                  one.addition.name + (one.hostsHold ? "HostsHold" : "");
                         });

TEST_P(Crossing, AdditionsUnderOneKeyLeaveItFilledAtBoth) {
  Addition const& addition = GetParam().addition;
  Ptr<Kox::Entity> initiators = addition.add(at(initiator), "the initiator's");
  Ptr<Kox::Entity> acceptors = addition.add(at(acceptor), "the acceptor's");
  if (!GetParam().hostsHold) initiators = acceptors = nullptr;

  cross(initiator, acceptor);
  pump(initiator, acceptor);

  if (GetParam().hostsHold) {
    // Neither end hears that the other took its member, and each host's member lives on: the
    // two keys are filled, but not alike.
    EXPECT_THAT(addition.read(at(initiator)), testing::EndsWith("'s"));
    EXPECT_THAT(addition.read(at(acceptor)), testing::EndsWith("'s"));
  } else {
    EXPECT_EQ(addition.read(at(initiator)), "the initiator's");
    EXPECT_EQ(difference(lab, copy), "");
  }
}

// A host whose reactor puts a run back as soon as its own run 20 leaves, while the peer's crossing
// addition of run 20 is being applied: the run that the reactor made stands at both ends.
struct PutBack : Zorva::Script::Notifiee {
  void onRun(unsigned key) override {
    auto const ping = notifier();
    if (key != 20 || ping->run(20) || std::exchange(hasPutBack, true)) return;
    ping->runIs(20)->outputIs("put back");
  }
  bool hasPutBack = false;
};

class PuttingBack : public testing::TestWithParam<bool> {
 protected:
  CycleBreaker cycles;
  Ptr<Zorva::Dir> lab = cycles.keep(Zorva::dirFactory("lab"));
  Link initiator{Link::End::initiator, {smallestBuffer, {}}};
  Link acceptor{Link::End::acceptor, {smallestBuffer, {}}};
};

INSTANTIATE_TEST_SUITE_P(, PuttingBack, testing::Bool(),
                         [](testing::TestParamInfo<bool> const& info) {
                           return info.param ? "AtTheInitiator" : "AtTheAcceptor";
                         });

TEST_P(PuttingBack, AReactorsNewMemberStandsAgainstTheCrossingAddition) {
  lab->testIs("ping");
  initiator.publish(lab);
  pump(initiator, acceptor);
  auto const copy = cycles.keep(Kox::dynamicCast<Zorva::Dir>(acceptor.replica("lab")));
  Zorva::Dir& puttingBack = GetParam() ? *lab : *copy;
  auto const reactor = Kox::make<PutBack>();
  reactor->notifierIs(puttingBack.test("ping"));
  reactor->isRegisteredNotifieeIs(true);
  lab->test("ping")->runIs(20)->outputIs("the initiator's");
  copy->test("ping")->runIs(20)->outputIs("the acceptor's");

  cross(initiator, acceptor);
  pump(initiator, acceptor);

  EXPECT_TRUE(reactor->hasPutBack);
  for (Zorva::Dir* const end : {lab.ptr(), copy.ptr()}) {
    auto const run = end->test("ping")->run(20);
    EXPECT_EQ(run ? std::string(run->output().view()) : "nothing", "put back");
  }
  EXPECT_EQ(difference(lab, copy), "");
  reactor->notifierIs(nullptr);
}

// The same at the acceptor, message by message. Its run 1 of `ping` is taken by the initiator's
// run 0x1001, which the initiator then releases. That is what a crossing looks like from here, so
// the acceptor keeps the run until the initiator has settled, and then names it itself; unless the
// run has left the tree, which crossing writes cannot reach, or the run that it took the place of
// was the initiator's too.
struct Release {
  char const* name;
  bool acceptorsRunWasThere;
  bool staysInTheTree;
};

void PrintTo(Release const& release, std::ostream* out) { *out << release.name; }

class TakenRun : public LinkTest, public testing::WithParamInterface<Release> {};

INSTANTIATE_TEST_SUITE_P(, TakenRun,
                         testing::Values(Release{"OfTheAcceptor", true, true},
                                         Release{"OfTheAcceptorOutOfTheTree", true, false},
                                         Release{"OfTheInitiator", false, true}),
                         [](testing::TestParamInfo<Release> const& info) {
                           return std::string(info.param.name);
                         });

TEST_P(TakenRun, IsReplacedByOneThatIsKeptOnlyAfterACrossing) {
  using Kox::NboAttrLog::Message;
  constexpr std::uint64_t pingId = 5, initiatorsRun = 0x1001;
  Release const& release = GetParam();
  bool const isKept = release.acceptorsRunWasThere && release.staysInTheTree;
  if (!release.acceptorsRunWasThere) lab->testIs("ping")->runIs(1);
  lab->testIs("ping");
  auto const ping = replicate()->test("ping");
  if (release.acceptorsRunWasThere) ping->runIs(1);
  carried(*mirror, *source);
  tell(*mirror,
       {pingId, Zorva::Script::Attr::run, Fuzz::bytesOf(1U) + Fuzz::bytesOf(initiatorsRun), true});
  tell(*mirror, {initiatorsRun, Zorva::Test::Run::Attr::output,
                 Fuzz::bytesOf(15U) + Fuzz::bytesOf(0U) + "the initiator's"});
  EXPECT_EQ(ping->run(1)->output(), "the initiator's");
  if (!release.staysInTheTree) copy()->testDel("ping");
  taken(*mirror);

  tell(*mirror, {initiatorsRun, Message::release, ""});
  EXPECT_EQ(static_cast<bool>(ping->run(1)), isKept);
  EXPECT_EQ(answers(*mirror), "");
  tell(*mirror, {Kox::NboAttrLog::logId.value(), Message::settled, ""});
  ASSERT_EQ(static_cast<bool>(ping->run(1)), isKept);
  if (isKept) {
    EXPECT_EQ(ping->run(1)->output(), "the initiator's");
    // Its own run dies now, and the run that took its place is announced under a new identifier.
    EXPECT_THAT(answers(*mirror), testing::StartsWith("8000000000000007 82; 5 183;"));
  }
  ping->runDelAll();
  lab->test("ping")->runDelAll();
}

}  // namespace
