/*
 * Pins down the string type, the text form in which values are written and read back, and the
 * shortening of full names for error messages. The helper read() parses one value from the front
 * of a text and returns it with the unread rest, so a test can check both the value and the place
 * where the reader stopped.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "kox/kox.h"

namespace {

using Kox::RangeException;
using Kox::String8;
using namespace std::string_view_literals;

// The first value in `text`, and what the reader leaves.
template <class Value>
std::pair<Value, String8> read(String8 const& text) {
  auto position = text.begin();
  // The null pointer serves only to choose the overload by its type. The call moves position past
  // what it has read.
  Value value = Kox::sequenceToValue(position, text.end(), static_cast<Value*>(nullptr));
  return {value, String8(position)};
}

TEST(String, HoldsAnyBytesAndSharesThem) {
  String8 const text("a\0\xff"sv);
  EXPECT_EQ(text.view(), "a\0\xff"sv);
  EXPECT_EQ(text.charPtr()[3], '\0');
  EXPECT_EQ(Kox::Name(text).view().data(), text.view().data());
  EXPECT_NE(text, "a");
  // Compared as signed bytes, 0xff would be -1 and sort before 0x01.
  EXPECT_LT(String8("a\0\x01"sv), text) << "bytes order as unsigned";
}

TEST(String, JoinsAndCutsWithNullAsEmpty) {
  char const* const null = nullptr;
  EXPECT_EQ(String8(null).view(), "");
  EXPECT_EQ(("ab" + String8("c") + null + "d").view(), "abcd");
  EXPECT_EQ((null + String8("c")).view(), "c");
  EXPECT_EQ(String8("abcd").substr(1, 2).view(), "bc");
  EXPECT_EQ(String8("abcd").substr(3, 9).view(), "d");
  EXPECT_EQ(String8("abcd").substr(9, 1).view(), "");
}

// Peers must agree on the order of named members. These are FNV-1a's published values, folded.
TEST(String, HashesAlikeOnEveryPlatform) {
  // The fold XORs the high half of the hash into the low half, so 0x811c9dc5 becomes 0x811c1cd9.
  EXPECT_EQ(String8().hash(), 0x811c9dc5U ^ 0x811cU);
  EXPECT_EQ(String8("foobar").hash(), 0xbf9cf968U ^ 0xbf9cU);
  // A byte above 0x7f gives this value only if it is hashed as unsigned, also where char is
  // signed.
  EXPECT_EQ(String8("\xff").hash(), 0x7a0b824eU ^ 0x7a0bU);
}

TEST(String, PositionIsAtTheEndOnlyPastTheLastByte) {
  EXPECT_FALSE(String8::IteratorConst("x", 0).eot());
  EXPECT_TRUE(String8::IteratorConst("x", 1).eot());
  EXPECT_FALSE(String8::IteratorConst("x", -1).eot());
  EXPECT_EQ(String8::IteratorConst("x", -1).rest(), "");
}

TEST(String, IsPutTogetherFromPiecesWithoutChangingACopy) {
  String8::Iterator builder;
  // The second argument is the length of the whole text. Pieces fill it up, and the append that
  // completes it sets position back to 0.
  builder.append("ab", 6);
  String8 const early = builder.text();
  builder.append("c", 6);
  // Three bytes are in place and four more would make seven of six. The refused piece must leave
  // the position at 3.
  EXPECT_THROW(builder.append("defg", 6), RangeException);
  EXPECT_EQ(builder.position(), 3);
  builder.append("def", 6);
  EXPECT_EQ(builder.position(), 0);
  EXPECT_EQ(builder.text(), "abcdef");
  EXPECT_STREQ(early.charPtr(), "ab");

  builder.append("", 0);
  EXPECT_EQ(builder.text(), "");
  EXPECT_THROW(builder.append("a", 0x80000000), RangeException);
}

TEST(TextForm, OfEveryByteReadsBack) {
  // Quote and backslash get a backslash, and the newline becomes a two-digit hex escape.
  EXPECT_EQ(Kox::valueToStrep(String8("it's\\\n")).view(), R"('it\'s\\\x0a')");
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  EXPECT_EQ(read<String8>(Kox::valueToStrep(String8(bytes))).first.view(), bytes);
}

TEST(TextForm, ReadersTakeOneValue) {
  using Text = std::pair<String8, String8>;
  using Number = std::pair<long long, String8>;
  // Leading blanks are skipped, but the blank that ends a bare word is left unread.
  EXPECT_EQ(read<String8>(" \tbare word"), Text("bare", " word"));
  EXPECT_EQ(read<String8>(R"("a 'b'"c)"), Text("a 'b'", "c"));
  EXPECT_EQ(read<long long>(" 12x"), Number(12, "x"));
  // The lowest value has no positive counterpart in long long, so a reader that parsed the digits
  // first and then negated them would overflow.
  EXPECT_EQ(read<long long>("-9223372036854775808").first, std::numeric_limits<long long>::min());

  String8 const digits = "1234";
  auto position = digits.begin();
  // The reader must stop at the end it is given, after two digits, although the text itself goes
  // on.
  String8::IteratorConst const end(digits, 2);
  EXPECT_EQ(Kox::sequenceToValue(position, end, static_cast<long long*>(nullptr)), 12);
}

TEST(TextForm, ReadersRefuseMalformedText) {
  // Open quotes, an unknown escape, hex escapes that are too short and a closing quote of the
  // other kind.
  for (char const* text : {"'open", "'a\\", "'\\q00'", "'\\x4'", "'\\x", "'mixed\""}) {
    EXPECT_THROW(read<String8>(text), RangeException) << text;
  }
  for (char const* text : {"", " ", "-", "x1", "9223372036854775808"}) {
    EXPECT_THROW(read<long long>(text), RangeException) << text;
  }
}

// An error quotes at most 64 bytes of a full name, and keeps the entity's own name at its end.
TEST(TextForm, OfAFullNameInAnErrorKeepsItsStartAndItsEnd) {
  // The bytes add up to 4 + 54 + 5 + 1 = 64. One more x makes the next name too long, and it is
  // cut to its first 16 and last 48 bytes. The cut counts bytes before they are escaped, so the
  // final 0x80 counts as one although it prints as four characters.
  std::string const sixtyFour = "lab/" + std::string(54, 'x') + "/run/\x80";
  std::string const sixtyFive = "lab/" + std::string(55, 'x') + "/run/\x80";
  struct Case {
    std::string name, excerpt;
  } const cases[] = {
      {"lab/test/ping", "lab/test/ping"},
      {sixtyFour, "lab/" + std::string(54, 'x') + "/run/\\x80"},
      {sixtyFive, "lab/" + std::string(12, 'x') + "..." + std::string(42, 'x') + "/run/\\x80"},
      {"\x01\xff" + std::string(200, '/'),
       "\\x01\\xff" + std::string(14, '/') + "..." + std::string(48, '/')},
  };
  for (Case const& c : cases) EXPECT_EQ(Kox::fullNameExcerpt(c.name).view(), c.excerpt) << c.name;
}

}  // namespace
