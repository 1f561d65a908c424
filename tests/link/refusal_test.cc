// Bad arguments, read-only trees and bad bytes.
#include "tests/link/fixture.h"

namespace {

using namespace Support;
using namespace std::string_view_literals;
using namespace std::string_literals;
using Refusal = LinkTest;
using Kox::NameInUseException;
using Kox::RangeException;
using testing::HasSubstr;
using Zorva::dirFactory;

void receive(Link& link, std::string_view bytes) { link.receive(std::as_bytes(std::span(bytes))); }

TEST_F(Refusal, OfBadOptions) {
  EXPECT_THROW(Link(Link::End::initiator, {smallestBuffer - 1, {}}), RangeException);
  // A single bit walks from 1 up to 0x80000000, and the next shift drops it and leaves 0, which
  // ends the loop. Three bits are skipped, so 29 are tried, each as a link option and as a
  // publication flag.
  for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
    if (bit == 0x4 || bit == 0x8 || bit == 0x8000000) continue;
    EXPECT_THROW(Link(Link::End::acceptor, {smallestBuffer, bit}), RangeException) << bit;
    EXPECT_THROW(source->publish(lab, bit), RangeException) << bit;
  }
  EXPECT_TRUE(source->idle());
}

TEST_F(Refusal, OfBadRootsLeavesTheLinkWorking) {
  lab->subdirIs("member");
  replicate();
  // A null, a directory that is not a Zorva::Dir, and a member whose tree is on the link already:
  // none of them can be a root, for either call.
  for (auto const& root : Entities{nullptr, Kox::make<Kox::Dir>("plain"), lab->subdir("member")}) {
    EXPECT_THROW(source->publish(root), RangeException);
    EXPECT_THROW(source->adopt(root), RangeException);
  }
  // The exception tells two cases apart: another entity under a name already taken gives
  // NameInUseException, while an entity that is itself on the link gives RangeException.
  EXPECT_THROW(source->publish(dirFactory("lab")), NameInUseException);
  EXPECT_THROW(source->adopt(lab), RangeException);
  EXPECT_THROW(mirror->publish(copy()), RangeException);
  EXPECT_THROW(mirror->adopt(dirFactory("lab")), NameInUseException);

  // An adopted root holds its name at once, before the peer has published anything under it.
  auto const older = dirFactory("older");
  mirror->adopt(older);
  EXPECT_THROW(mirror->adopt(dirFactory("older")), NameInUseException);
  EXPECT_THROW(mirror->publish(older), RangeException);

  EXPECT_EQ(pump(*source, *mirror), 0U);
  lab->cellIdIs(1);
  EXPECT_EQ(settle(), "");
}

// A replica's names are the peer's bytes: an error that names one quotes a short excerpt, escaped,
// which keeps the start of a long full name and its end, the entity's own name.
TEST(HostError, NamesAReplicaByTheEscapedStartAndEndOfItsFullName) {
  std::string const huge = "N\x80\x01"s + std::string(100'000, 'x');
  // Of 100,003 bytes the excerpt keeps the first 16 and the last 48. They are counted before
  // escaping: N, \x80, \x01 and 13 letters make 16, though they print as 22 characters.
  std::string const named = R"(N\x80\x01)"s + std::string(13, 'x') + "..." + std::string(48, 'x');
  // The suffix /subdir/m has 9 characters, so 9 letters go from the end and the tail stays at 48.
  std::string const member = named.substr(0, named.size() - 9) + "/subdir/m";
  CycleBreaker cycles;
  auto const root = cycles.keep(dirFactory(Kox::Name(huge)));
  root->subdirIs("m");
  Link source(Link::End::initiator), mirror(Link::End::acceptor);
  source.publish(root);
  pump(source, mirror);
  auto const replica = Kox::dynamicCast<Zorva::Dir>(mirror.replica(Kox::Name(huge)));
  ASSERT_TRUE(replica);

  EXPECT_EQ(raised<RangeException>([&] { mirror.publish(replica); }),
            named + " belongs to the peer");
  EXPECT_EQ(raised<RangeException>([&] { mirror.adopt(replica); }),
            named + " is on this link already");
  // This directory is both the peer's and a member; the message must name the membership.
  EXPECT_EQ(raised<RangeException>([&] { mirror.publish(replica->subdir("m")); }),
            member + " is a member, and a link carries whole trees");
}

// The same root is published twice, and the flag comes only with the second call. Had the first
// call's flags stayed in force, the peer's change would be accepted and settle would not throw.
TEST_F(Refusal, FollowsTheFlagsOfTheLatestPublication) {
  lab->subdirIs("member");
  replicate();
  replicate(Flag::readOnlyInbound);
  copy()->subdir("member")->cellIdIs(1);
  EXPECT_THROW(settle(), Kox::InternalException);
}

TEST_F(Refusal, SparesARootThatIsMountedInAPlainDirectory) {
  auto const mounts = Kox::make<Kox::Dir>("mounts");
  mounts->entryIs(lab);
  fillSample(*lab);
  replicate();
  EXPECT_EQ(settle(), "");
}

TEST_F(Refusal, OfMoreSentBytesThanThereAre) {
  source->publish(lab);
  EXPECT_THROW(source->sent(source->outgoing().size() + 1), RangeException);
  EXPECT_EQ(settle(), "");
}

TEST_F(Refusal, OfAnyUseOfAClosedLink) {
  source->publish(lab);
  source->close();
  // Closing again must do no harm. The unsent publication is dropped, so outgoing is empty and
  // idle is true, while the calls that need an open link throw.
  source->close();
  EXPECT_TRUE(source->outgoing().empty());
  EXPECT_TRUE(source->idle());
  EXPECT_THROW(receive(*source, "x"), Kox::AttrLogException);
  EXPECT_THROW(source->publish(lab), Kox::AttrLogException);
  EXPECT_THROW(source->adopt(lab), Kox::AttrLogException);
}

TEST_F(Refusal, OfAPeerThatTakesTheSameEnd) {
  // Both links are initiators, so what source allots for lab falls in the share that twin keeps
  // for itself, and twin refuses it.
  Link twin(Link::End::initiator);
  source->publish(lab);
  EXPECT_THAT(raised<Kox::AttrLogException>([&] { carry(*source, twin); }),
              HasSubstr("is not the peer's to allot"));
}

TEST_F(Refusal, OfBadBytesClosesTheLinkAndLeavesAReplicaToAdopt) {
  fillSample(*lab);
  replicate();
  EXPECT_THAT(raised<Kox::Exception>([&] { receive(*mirror, std::string(40, '?')); }),
              HasSubstr("malformed"));
  EXPECT_EQ(difference(lab, copy()), "");

  Ptr<Zorva::Dir> const older = copy();
  // The link is closed by now, so this write goes nowhere. Once reconnect has offered the old
  // replica to a new link, both trees must agree again in spite of it.
  older->cellIdIs(9);
  EXPECT_TRUE(mirror->outgoing().empty());
  EXPECT_THROW(receive(*mirror, "x"), Kox::AttrLogException);
  reconnect(older);
  EXPECT_EQ(settle(), "");
}

// Makes each change at the replica's end, in `lab` itself and in a tree that it only refers to.
template <class Check>
void tryEachChange(Kox::FlagSet publishFlags, Kox::FlagSet replicaFlags, Check const& check) {
  for (bool const isReferenced : {false, true}) {
    for (Change const& change : sampleChanges()) {
      SCOPED_TRACE(change.name + std::string(isReferenced ? ", referenced" : ""));
      Ends ends;
      ends.connect(replicaFlags);
      ends.replicate(publishFlags);
      auto const tree = isReferenced ? dirFactory("other") : ends.lab;
      fillSample(*tree);
      if (isReferenced) ends.lab->contextIs(tree);
      ASSERT_EQ(ends.settle(), "");

      std::string const before = Survey({ends.lab}).text();
      change.make(*Kox::dynamicCast<Zorva::Dir>(isReferenced ? ends.copy()->context()
                                                             : Ptr<Kox::Entity>(ends.copy())));
      check(ends);
      EXPECT_TRUE(Survey({ends.lab}).text() == before);
    }
  }
}

TEST(ReadOnly, ThePublisherRefusesEveryChangeByThePeer) {
  tryEachChange(Flag::readOnlyInbound, {}, [](Ends& ends) {
    EXPECT_THAT(raised<Kox::Exception>([&] { ends.settle(); }),
                HasSubstr("write-update from readonly proxy"));
    EXPECT_THROW(receive(*ends.source, "x"), Kox::AttrLogException);
  });
}

// The setter does not undo the change, and the next call that the host makes tells it.
TEST(ReadOnly, AReadOnlyReplicaKeepsTheChangeButSendsNothingAndTellsItsHost) {
  for (bool const receivesNext : {false, true}) {
    tryEachChange({}, Flag::readOnlyOutbound, [&](Ends& ends) {
      EXPECT_NE(difference(ends.lab, ends.copy()), "");
      EXPECT_FALSE(ends.mirror->idle());
      auto const next = [&] {
        receivesNext ? receive(*ends.mirror, "") : static_cast<void>(ends.mirror->outgoing());
      };
      EXPECT_THAT(raised<Kox::ReadOnlyException>(next), HasSubstr("read-only proxy"));
      EXPECT_EQ(carry(*ends.mirror, *ends.source), 0U);
    });
  }
}

TEST(ReadOnly, ThePeerCannotEmptyACollectionWithMarkers) {
  // The sv suffix keeps the length; as a plain C string the header would end at its first byte, a
  // NUL.
  constexpr auto header =
      "\0\0\0\x0c"
      "\0\0\0\0\0\0\0\3"
      "\0\0\0\x80"
      "\1"
      "\0\0\0\0\0\0\0\0\1"sv;
  auto const subdirMarker = [&](char type) {
    return std::string(header).append("\0\0\1\2\0\0\0"sv).append(1, type).append("\0\0\0\0\3"sv);
  };
  for (bool const isReadOnly : {false, true}) {
    Ends ends;
    ends.lab->subdirIs("member");
    ends.replicate(isReadOnly ? Flag::readOnlyInbound : 0);
    // The two markers arrive with no member between them, which on a writable tree removes the
    // member that is there. The writable round thereby proves that the bytes are well formed and
    // that only the flag saves the member.
    auto const beginAndEnd = [&] { receive(*ends.source, subdirMarker(0) + subdirMarker(2)); };
    if (isReadOnly) {
      EXPECT_THAT(raised<Kox::Exception>(beginAndEnd), HasSubstr("readonly proxy"));
    } else {
      beginAndEnd();
    }
    EXPECT_EQ(static_cast<bool>(ends.lab->subdir("member")), isReadOnly);
  }
}

TEST_F(Refusal, CoversTheFirstTransferToo) {
  // The publisher's own readOnlyOutbound stops the first transfer before it leaves. After
  // reconnecting, readOnlyInbound at the replica's end stops the same transfer on arrival, hence
  // the other exception.
  EXPECT_THROW(replicate(Flag::readOnlyOutbound), Kox::ReadOnlyException);
  connect(Flag::readOnlyInbound);
  EXPECT_THROW(replicate(), Kox::InternalException);
}

}  // namespace
