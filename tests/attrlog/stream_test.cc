// The ring buffer, and the two streams that stand on it.
#include <numeric>

#include "tests/attrlog/log_end.h"

namespace AttrLogTest {
namespace {

// The tests place the wrap by arithmetic on this size, so it has to be the capacity a ring really
// gets.
constexpr std::size_t smallestRing = 4096;

TEST(Stream, MessagesAreWrittenAndReadWhereverTheRingWraps) {
  Bytes const expected = bytes(
      "00000017 0000000000000003 00000182 01 00000000 00000000 01 "
      "3ff8000000000000 00000003 'abc' 0102030405060708 03");
  for (std::size_t beforeWrap = 0; beforeWrap <= expected.size(); ++beforeWrap) {
    SCOPED_TRACE(beforeWrap);
    // One byte stays behind, since an empty ring starts over.
    std::size_t const filler = smallestRing - beforeWrap;
    auto const out = make<Out>(smallestRing);
    // A message with one string takes 31 bytes besides its text: 26 of header, 4 for the string's
    // length and the closing 03. This one is therefore filler bytes long.
    out->write({}, Kox::String8(std::string(filler - 31, 'x')));
    out->sent(filler - 1);
    out->write({Kox::EntityId(3), 0x182}, 1.5, "abc", Kox::EntityId(0x05060708, 0x01020304));
    // Outgoing bytes are offered only up to the ring's end: the one left behind, then the
    // beforeWrap bytes of the new message.
    EXPECT_EQ(out->outgoing().size(), 1 + beforeWrap);
    EXPECT_EQ(hex(drain(*out)), "03" + hex(expected));

    auto const in = make<In>();
    in->feed(Bytes(filler));
    in->nextBytes(static_cast<std::uint32_t>(filler - 1));
    in->forgetConsumed();
    in->feed(expected);
    // Skips the byte left behind and the 26 header bytes, so the next read starts at the double.
    in->nextBytes(1 + 26);
    EXPECT_EQ(in->nextSeconds(), 1.5);
    EXPECT_EQ(in->nextString(), "abc");
    EXPECT_EQ(in->nextEntityId().value(), 0x0102030405060708U);
    EXPECT_EQ(in->remaining(), 1U);
  }
}

TEST(Stream, AWrappedRingGrowsWithoutDisturbingTheBytesOnLoan) {
  std::vector<std::uint16_t> numbers(3 * smallestRing);
  std::iota(numbers.begin(), numbers.end(), 0);
  auto const all = std::as_bytes(std::span(numbers));
  Kox::RingBuffer ring(smallestRing);
  ring.append(all.data(), 4000);
  ring.consume(3000);
  ring.append(&all[4000], 2000);
  auto const lent = ring.lend(ring.end());
  // These 18576 bytes overflow the ring, so it has to grow while lent still covers stream bytes
  // 3000 to 4095, the part before the wrap.
  ring.append(&all[6000], all.size() - 6000);

  EXPECT_EQ(Bytes(lent.begin(), lent.end()), Bytes(all.begin() + 3000, all.begin() + 4096));
  Bytes held(ring.size());
  ring.read(3000, held.data(), held.size());
  EXPECT_EQ(held, Bytes(all.begin() + 3000, all.end()));
}

TEST(Stream, AnUnfinishedRecordNeverReachesTheWire) {
  LogEnd log;
  Ptr<Out> const out = log.out;
  out->nextHeaderIs({Kox::EntityId(3), 0x88});
  out << Out::payloadBegin;
  out->currentPayloadSectionIs(Out::typeSection);
  EXPECT_TRUE(out->outgoing().empty());
  // Writing a whole message drops the record begun above, and none of its bytes may show.
  out->write({Kox::EntityId(5), 0x108}, 7U);
  EXPECT_TRUE(log.wrote("5 108 00000007"));
  EXPECT_THROW(out->sent(1), Kox::RangeException);
}

TEST(Stream, AReaderStaysWithinItsBounds) {
  auto const in = stream("0001 0002 0003");
  {
    Kox::ConnectionInSizeAnchor const bounds(in, 3);
    EXPECT_EQ(in->nextU16(), 1);
    EXPECT_THROW(in->nextU16(), Kox::AttrLogException);
    EXPECT_THROW(in->nextBytes(2), Kox::AttrLogException);
  }
  EXPECT_THROW(Kox::ConnectionInSizeAnchor(in, 5), Kox::AttrLogException);
  // The failed reads consumed nothing and the bound of 3 ended with its scope, so the last four
  // bytes are still there.
  EXPECT_EQ(in->nextU32(), 0x00020003U);
}

TEST(Stream, AnArgIndexFromALogIsNotChecked) {
  EXPECT_EQ(Zorva::ArgIndex(stream("00000028").ptr(), Kox::StreamBogon()).value(), 40U);
}

}  // namespace
}  // namespace AttrLogTest
