// An identifier that an end has answered unknown for stays unbound there until its release: its
// sender is going to name the entity anew, and a copy bound meanwhile would be a second entity.
#include "kox/attrlog/demuxer.h"
#include "tests/link/fixture.h"
#include "tests/link/frames.h"

namespace {

using namespace Support;
using Fuzz::bytesOf;
using Fuzz::Frame;
using Kox::NboAttrLog::Message;
using Unknown = LinkTest;

// The first identifier that the initiator allots, and two that it never allots in these tests.
constexpr std::uint64_t labId = 3, deadTest = 0x1001, looseRun = 0x2001;

std::string section(char number, std::string const& content) {
  return number + bytesOf(static_cast<std::uint32_t>(content.size())) + content;
}

// The creation of a run, numbered 1, that has no owner and has `test` as its test.
Frame creationOfRun(std::uint64_t id, std::uint64_t test) {
  std::string const type = "Zorva::Test::Run";
  return {Kox::NboAttrLog::logId.value(), Message::creation,
          section('\1', bytesOf(static_cast<std::uint32_t>(type.size())) + type) +
              section('\3', bytesOf(1U) + bytesOf(test)) + section('\4', bytesOf(id))};
}

TEST_F(Unknown, AnOwnerIsNotBoundByAnAnnouncementThatOvertakesTheAnswer) {
  auto const net = lab->subdirIs("net");
  // Crossing writes can leave an identifier bound at one end only.
  auto const adapter = replicate()->subdir("net")->koxNboAttrLogSa(nullptr);
  adapter->streamDemuxer()->retire(*adapter);

  net->testIs("ping");
  carry(*source, *mirror);  // The mirror answers unknown for the directory and for its new test.
  // The source announces the directory again under its old identifier, and refers to it, before
  // the answer arrives. The answer will make it release that identifier and name the directory
  // anew; a copy bound to the old one meanwhile would be left behind, with the reference.
  lab->subdirNotify("net");
  lab->contextIs(net);

  EXPECT_EQ(settle(), "");
  EXPECT_EQ(copy()->context(), copy()->subdir("net"));
}

TEST_F(Unknown, ACreationIsNotBuiltUnderAnIdentifierThatWasAnsweredUnknown) {
  replicate();
  tell(*mirror, creationOfRun(looseRun, deadTest));
  EXPECT_EQ(answers(*mirror), "1001 83; 2001 83; 1 86");

  // A creation that could be applied now does nothing, and a reference to the run reads as none.
  tell(*mirror, creationOfRun(looseRun, 0));
  EXPECT_EQ(answers(*mirror), "1 86");
  tell(*mirror, {labId, Zorva::Dir::Attr::context, bytesOf(looseRun)});
  EXPECT_FALSE(copy()->context());
  EXPECT_EQ(answers(*mirror), "2001 83; 3 84; 1 86");
  EXPECT_EQ(settle(), "");
}

// An identifier that the peer may not allot is not one that this end waits for the release of:
// the peer that uses it for a member after the answer is still refused.
TEST_F(Unknown, LeavesAnIdentifierThatThePeerMayNotAllotRefused) {
  struct {
    std::uint64_t id;
    char const* answers;
  } const cases[] = {
      {0x4, "4 83; 3 84; 1 86"},                                // Not unified.
      {0x8000000000000101, "8000000000000101 83; 3 84; 1 86"},  // This end's, and never allotted.
  };
  for (auto const& one : cases) {
    SCOPED_TRACE(one.answers);
    connect();
    replicate();
    tell(*mirror, {labId, Zorva::Dir::Attr::context, bytesOf(one.id)});
    EXPECT_EQ(answers(*mirror), one.answers);
    Frame const addition{labId, Zorva::Dir::Attr::subdir, bytesOf(1U) + "a" + bytesOf(one.id),
                         true};
    EXPECT_THROW(tell(*mirror, addition), Kox::Exception);
  }
}

// A root of the mirror's refers to the source's `ping`, which the source's host removes while the
// root's creation is on its way. The source answers unknown for the root, and the mirror releases
// it and publishes it again under a new identifier, with `ping` now its own.
TEST_F(Unknown, ARootIsPublishedAgainWhenThePeerCannotTakeIt) {
  lab->testIs("ping");
  auto const copied = replicate()->test("ping");
  auto const run = Kox::make<Zorva::Test::Run>(1, copied);
  mirror->publish(run);
  lab->testDel("ping");
  carry(*source, *mirror);  // The release of `ping`.
  carry(*mirror, *source);
  EXPECT_EQ(listed(carried(*source, *mirror)), "5 83; 8000000000000007 83");
  // The run's old identifier is released, and it is published under a new one, with a creation of
  // its test before its own.
  EXPECT_THAT(listed(carried(*mirror, *source)),
              testing::StartsWith("8000000000000007 82; 8000000000000009 81; 1 88; 1 88; "));

  run->resultIs(Zorva::Test::Run::passed);
  pump(*source, *mirror);
  auto const replica = Kox::dynamicCast<Zorva::Test::Run>(source->replica(""));
  ASSERT_TRUE(replica);
  EXPECT_EQ(difference(run, replica), "");
  EXPECT_EQ(replica->result(), Zorva::Test::Run::passed);
}

// Only the creation of a run or a node refers to something that the peer may not know.
TEST_F(Unknown, OfARootThatReferredToNothingStillClosesTheLink) {
  replicate();
  EXPECT_EQ(raised<Kox::Exception>([&] {
              tell(*source, {labId, Message::unknown, ""});
            }),
            "malformed attribute log: the peer disowned a root");
}

}  // namespace
