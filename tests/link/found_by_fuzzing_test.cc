// Faults found by the link fuzzer, or by reading the receiver as a hostile peer would.
#include "fuzz/frames.h"
#include "tests/link/fixture.h"

namespace {

using namespace Support;
using Fuzz::bytesOf;
using Fuzz::Frame;
using Kox::NboAttrLog::Message;
using testing::HasSubstr;
using Zorva::Dir;
using ClosedLink = LinkTest;
using HostilePeer = LinkTest;

// The first identifiers that an end allots.
constexpr std::uint64_t firstId = 3, secondId = 5, acceptorsHalf = std::uint64_t{1} << 63;

void tell(Link& link, Frame const& frame) {
  // The string is a named local because `receive` gets only a view of its bytes.
  std::string const bytes = frame.bytes();
  link.receive(std::as_bytes(std::span(bytes)));
}

// Stands in for the millions of entries that a peer can make refer to one entity.
class ManyCounts {
 public:
  ManyCounts(Ptr<Kox::Entity> entity, unsigned count) : entity_(std::move(entity)), count_(count) {
    for (unsigned taken = 0; taken < count_; ++taken) entity_->referencesInc();
  }
  ~ManyCounts() {
    // `entity_` still holds its own reference while this loop runs, so giving back the counts
    // cannot destroy the entity midway.
    for (; count_ > 0; --count_) entity_->referencesDec();
  }

 private:
  Ptr<Kox::Entity> entity_;
  unsigned count_;
};

TEST_F(HostilePeer, CannotLeakACopyByDisowningIt) {
  auto const script = cycles.keep(Kox::make<Zorva::Script>("loose"));
  // The run and the script hold each other, so dropping the outside references alone would not
  // free the copy.
  script->runIs(1);
  lab->contextIs(script);
  Witness const witness(replicate()->context());

  EXPECT_THROW(tell(*mirror, {secondId, Message::unknown}), Kox::AttrLogException);
  mirror->close();
  EXPECT_TRUE(witness.sawDeath());
}

TEST_F(HostilePeer, CannotLeakAnAdoptedMemberByAskingForIt) {
  lab->testIs("stale")->runIs(1);
  Witness const witness(replicate()->test("stale"));
  // The temporary from `copy()` keeps the older replica alive while `connect` destroys the mirror
  // that made it.
  reconnect(copy());
  auto const frames = Fuzz::framesOf([&] {
    auto const bytes = source->outgoing();
    return std::string(reinterpret_cast<char const*>(bytes.data()), bytes.size());
  }());
  ASSERT_EQ(frames.at(1).number, Message::creation);
  tell(*mirror, frames[0]);
  tell(*mirror, frames[1]);

  // A key is the name's length, 5, and then its five letters.
  std::string const key = bytesOf(5) + "stale";
  tell(*mirror, {firstId, Message::resend, bytesOf(Dir::Attr::test) + key});
  tell(*mirror,
       {secondId | acceptorsHalf, Message::resend, bytesOf(Zorva::Script::Attr::run) + bytesOf(1)});
  // A negated attribute number removes the member under that key: for tests, 0x106 becomes
  // 0xfffffefa.
  tell(*mirror, {firstId, -Dir::Attr::test, key});
  tell(*mirror, {Kox::NboAttrLog::logId.value(), Message::settled});
  mirror->close();
  EXPECT_TRUE(witness.sawDeath());
}

TEST_F(ClosedLink, FreesACopyThatOnlyALocalEntityOfTheReplicaLeadsTo) {
  lab->testIs("script")->runIs(1);
  Witness const witness(replicate()->test("script"));
  copy()->contextIs(Kox::make<Zorva::Suite::Node>(0, copy()->test("script")));

  mirror->close();
  EXPECT_TRUE(witness.sawDeath());
}

TEST_F(HostilePeer, CannotFillMemoryByForgettingALongNameAndNeverReading) {
  lab->subdirIs(std::string(16 * KiB, 'n'));
  replicate(Flag::readOnlyInbound);
  for (std::uint64_t round = 0; round < 100; ++round) {
    // Each round disowns the next identifier, 5, 7 and so on up to 203, so that the source has to
    // name the directory anew. `outgoing` without `sent` takes nothing from the buffer.
    tell(*source, {secondId + 2 * round, Message::unknown});
    source->outgoing();
  }

  // A hundred announcements of a 16 KiB name would come to about 1600 KiB; the bound is 128 KiB.
  EXPECT_LT(pump(*source, *mirror), 2 * smallestBuffer);
  EXPECT_EQ(settle(), "");
}

TEST_F(HostilePeer, CannotOverflowTheCountOfAPinnedEntity) {
  lab->subdirIs("pinned")->isNondestructingIs(true);
  // This leaves the count about 100 short of 2^24, with the entity already pinned.
  ManyCounts const counts(cycles.keep(replicate())->subdir("pinned"), (1 << 24) - 100);

  lab->contextIs(lab->subdir("pinned"));
  EXPECT_THAT(raised<Kox::AttrLogException>([&] { settle(); }), HasSubstr("too many references"));
}

TEST_F(HostilePeer, CannotPinAnEntityWhoseCountNeedsThoseBits) {
  // Here the count passes 2^24 before the pin arrives, so it is the pinning that must be refused.
  ManyCounts const counts(replicate(), 1 << 24);

  lab->isNondestructingIs(true);
  EXPECT_THAT(raised<Kox::RangeException>([&] { settle(); }), HasSubstr("too many references"));
  EXPECT_FALSE(copy()->isNondestructing());
}

}  // namespace
