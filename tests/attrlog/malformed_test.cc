// What a Link says to bytes that no honest peer sends.
#include "tests/attrlog/log_end.h"
#include "tests/support/audience.h"
#include "tests/support/raises.h"
#include "tests/support/tree_comparison.h"

namespace AttrLogTest {
namespace {

// Directory 3 holds script 5 and suite 7. The script has an argument, and the suite has run 9.
constexpr char catalogue[] =
    "3 81; 1 88 01 0000000e <Zorva::Dir> 03 00000005 <d> 04 00000008 #3;"
    "3 106+ <t> #5; 5 182 00000000 <x>; 3 107+ <s> #7; 7 183+ 00000001 #9";

// The bytes must be refused with that text and close the link. The tree must be as it was, and
// its reactors must have heard of no change.
void expectRefusal(Bytes const& hostile, std::string const& text) {
  SCOPED_TRACE(text);
  // The second link takes the same catalogue but not the hostile bytes, so its tree is what the
  // first link's must still equal after the refusal.
  Link link(Link::End::acceptor), untouched(Link::End::acceptor);
  link.receive(messages(catalogue));
  untouched.receive(messages(catalogue));
  // The audience joins after the catalogue has been received. Joined earlier, it would also hear
  // of the script and the suite being added, and the journal could not be expected to be empty.
  Support::Audience audience(link.replica("d"));
  EXPECT_EQ(Support::raised<Kox::Exception>([&] { link.receive(hostile); }), text);
  EXPECT_EQ(audience.journal.take(), "");
  // This message is well formed and would set the directory's cellId on an open link, so being
  // refused it shows that the link is closed and not that the bytes are bad.
  EXPECT_EQ(Support::raised<Kox::Exception>([&] { link.receive(messages("3 104 0001")); }),
            "the link is closed");
  EXPECT_TRUE(link.outgoing().empty());
  EXPECT_EQ(Support::difference(untouched.replica("d"), link.replica("d")), "");
}

// Faults that the log itself finds start with this. The texts in ValuesThatTheirTypesRefuse come
// without it, because there a type or a factory refuses a value that was read correctly.
std::string const malformed = "malformed attribute log: ";
using Cases = std::initializer_list<std::pair<char const*, char const*>>;

// clang-format off
TEST(Malformed, Frames) {
  // Each frame differs in one field from 00000001 #5 00000103 00 00000001 00000000 01 01 03, so
  // the fault can only come from that field. They are written with bytes() because messages()
  // would build a header of its own. The flag and the length must agree: flag 01 is refused with
  // the same length 1 that goes with flag 00.
  for (auto const& [frame, fault] : Cases{
      {"00000001 #5 00000103 00 00000001 00000000 02 01 03", "no token opens the payload"},
      {"00000001 #5 00000103 00 00000001 00000000 01 01 01", "no token ends the record"},
      {"00000001 #5 00000103 02 00000001 00000000 01 01 03", "unknown header flags"},
      {"00000001 #5 00000103 00 00000004 00000000 01 01 03", "the header contradicts the payload's length"},
      {"00000001 #5 00000103 01 00000001 00000000 01 01 03", "the header contradicts the payload's length"},
      {"00000001 #5 00000103 00 00000001 00000096 01 01 03", "unknown kind of message"},
  }) expectRefusal(bytes(frame), malformed + fault);
}

// Numbers in the texts are decimal where the list has hexadecimal: 105 is 261 and -103 is -259. A
// chunk gives the whole text's length, its own position and its bytes, so 'ab' at position 0 of a
// text of length 1 overruns it, and 'cd' at position 2 is out of sequence when only 'a' has come.
TEST(Malformed, Payloads) {
  // An envelope starts with two 16-bit offsets into its payload: where its list of ids ends and
  // where its key ends. One id ends the list at 4 + 4 = 8. In the additions a word follows, and
  // <a> then fills bytes 12 to 16, so the key ends at 0x11 and the payload at 0x19. That puts 0x1a
  // outside and 0x10 inside the key, while 0x12 leaves the identifier 7 bytes, and the next
  // message must not supply the eighth.
  for (auto const& [list, fault] : Cases{
      {"3 104 01", "message ends inside a value"},
      {"3 104 0000 00", "bytes are left over after the last value"},
      {"5 103 02", "a flag is neither 0 nor 1"},
      {"3 102+ 7fffffff 'a' #b", "message ends inside a value"},
      {"3 102+ <a>", "message ends inside a value"},
      // The owner is not bound here, and the member's identifier is read from the payload's end.
      {"b 102+", "message ends inside a value"},
      {"b 102+ 00000000 000000", "message ends inside a value"},
      {"3 105 0001", "no message 261 is known for d"},
      {"5 -103 01", "no message -259 is known for d/test/t"},
      {"5 -80000000", "no message -2147483648 is known for d/test/t"},

      {"5 102 00000001 00000000 'ab'", "a chunk overruns its text"},
      {"5 102 80000000 00000000 'a'", "a chunk overruns its text"},
      {"5 102 00000002 00000000", "a chunk is empty"},
      {"5 102 00000002 00000001 'b'", "a chunk is out of sequence"},
      {"5 102 00000004 00000000 'a'; 5 102 00000004 00000002 'cd'", "a chunk is out of sequence"},

      {"3 102+ <a> #4", "identifier 0x4 cannot name an entity"},
      {"3 102+ <a> #1", "identifier 0x1 cannot name an entity"},
      {"3 102+ <a> #5", "identifier 0x5 is in use"},
      {"3 102+ <a> #80000000000000ff", "identifier 0x80000000000000ff is not the peer's to allot"},

      {"3 -90 0000 0000 fffffefa <t>", "an envelope's list does not end after an id"},
      {"3 -90 0006 0000 fffffefa <t>", "an envelope's list does not end after an id"},
      {"3 -90 0010 0000 fffffefa <t>", "an envelope's list does not end after an id"},
      {"3 90+ 0008 0004 00000102 00000000 <a> #b", "an envelope's key ends outside its payload"},
      {"3 90+ 0008 001a 00000102 00000000 <a> #b", "an envelope's key ends outside its payload"},
      {"3 90+ 0008 0010 00000102 00000000 <a> #b", "an envelope's key ends before the key does"},
      {"3 90+ 0008 0012 00000102 00000000 <a> #b; 3 104 0000", "message ends inside a value"},

      {"3 80 00000106 00000003 00000000", "unknown kind of marker"},
      {"1 104 0001", "a message has the wrong kind of addressee"},
      {"3 85", "a message has the wrong kind of addressee"},
      {"8000000000000003 82", "the peer released an identifier of this end"},
      {"5 82 00", "bytes are left over after the last value"},
      {"3 83", "the peer disowned a root"},
      {"5 83", "the peer asked about an identifier of its own that it has not released"},
      {"1 86 #1", "the initiator sent an acknowledgement"},
      {"3 84 00000087 00000001", "only an attribute can be sent again"},

      {"1 88 03 00000005 <e>", "a creation message has its sections out of order"},
      {"1 88 01 000000ff <Zorva::Dir>", "message ends inside a value"},
      {"1 88 01 00000008 <Nope> 03 00000005 <e> 04 00000008 #b", "unknown type 'Nope'"},
      {"1 88 01 0000000e <Zorva::Dir> 03 00000006 <e> 00 04 00000008 #b", "bytes are left over after the last value"},
      {"1 88 01 0000000e <Zorva::Dir> 03 00000005 <e> 04 00000000", "no identifier"},
      {"1 88 01 0000000e <Zorva::Dir> 03 00000005 <e> 04 00000008 #3", "identifier 0x3 is in use"},
      {"b 81; 1 88 01 0000000e <Zorva::Dir> 03 00000005 <d> 04 00000008 #b", "two roots are named 'd'"},
  }) {
    // Many cases share one fault, and expectRefusal traces only the text, so the list is needed to
    // tell which case failed.
    SCOPED_TRACE(list);
    expectRefusal(messages(list), malformed + fault);
  }
}

// Each of them would change the tree, or be answered, were it taken before the fault is found.
TEST(Malformed, AMessageIsCheckedWholeBeforeItIsTaken) {
  // These messages are sound up to one extra byte at the end, so a reader that applied values as
  // it read them would already have changed something when it met the fault. The last case is a
  // chunk instead: position 1 plus 2 bytes goes past a length of 2.
  std::string const leftOver = "bytes are left over after the last value";
  for (auto const& [list, fault] : std::initializer_list<std::pair<char const*, std::string>>{
      {"5 103 01 00", leftOver},
      {"3 104 0001 00", leftOver},
      {"9 108 00000007 00", leftOver},
      {"7 185 00000001 00", leftOver},
      {"9 104 3ff0000000000000 00", leftOver},
      {"3 103 #5 00", leftOver},
      {"5 182 00000000 <y> 00", leftOver},
      {"9 182 00000001 #9 00", leftOver},
      {"5 -182 00000000 00", leftOver},
      {"3 -106 <t> 00", leftOver},
      {"3 102+ <a> #b 00", leftOver},
      {"7 182+ 00000001 #5 #b 00", leftOver},
      {"3 90+ 0008 0000 00000102 00000000 <a> #b 00", leftOver},
      {"3 -90 0008 0000 fffffefa <t> 00", leftOver},
      {"3 begin 106; 3 80 00000106 00000002 00000000 00", leftOver},
      {"3 84 00000104 0001 00", leftOver},
      {"5 102 00000002 00000000 'a'; 5 102 00000002 00000001 'bc'", "a chunk overruns its text"},
  }) {
    SCOPED_TRACE(list);
    expectRefusal(messages(list), malformed + fault);
  }
}

// The bytes can be read here, but a value cannot be used: an index out of range, a mode that does
// not exist, an identifier that names an entity of another type, or a type that cannot be made.
// Such a refusal must close the link and spare the tree just as a malformed message does.
TEST(Malformed, ValuesThatTheirTypesRefuse) {
  for (auto const& [list, text] : Cases{
      {"5 182 00000020 <x>", "ArgIndex::value < 0 or > ArgIndex::max not allowed"},
      {"5 -182 ffffffff", "ArgIndex::value < 0 or > ArgIndex::max not allowed"},
      {"3 87 00000003", "StreamAdapter::SyncMode"},
      {"7 182+ 00000001 #3 #b", "Entity is the wrong type"},
      {"9 182 00000001 #5", "Entity is the wrong type"},
      {"1 88 01 00000014 <Zorva::Test::Run> 03 0000000c 00000001 #3 04 00000008 #b", "Entity is the wrong type"},
      {"1 88 01 00000013 <Zorva::TestWalk> 03 00000005 <e> 04 00000008 #b", "Zorva::TestWalk cannot be made from an attribute log"},
  }) expectRefusal(messages(list), text);
}
// clang-format on

// The bytes as a `text`, in hexadecimal.
std::string textOf(std::string_view raw) {
  std::string digits = Kox::format("%08zx ", raw.size()).charPtr();
  for (char const byte : raw) {
    // The cast keeps each byte at two digits. Where char is signed, 0x80 would otherwise be passed
    // as a negative int and come out as ffffff80.
    digits += Kox::format("%02x", static_cast<unsigned char>(byte)).view();
  }
  return digits;
}

// Writes a creation message with its sections in the order that is accepted: 01 the type, 03 the
// name, 04 the identifier. A section's size counts the text's 4-byte length too, so Zorva::Dir,
// with 10 characters, gives 0000000e and a name of one character gives 00000005.
std::string creationOf(std::string const& type, std::string const& name, char const* id) {
  return Kox::format("1 88 01 %08zx ", sizeof(std::uint32_t) + type.size()).charPtr() +
         textOf(type) + Kox::format(" 03 %08zx ", sizeof(std::uint32_t) + name.size()).charPtr() +
         textOf(name) + " 04 00000008 #" + id;
}

TEST(Malformed, AnErrorQuotesAShortEscapedPrefixOfThePeersBytes) {
  // The six leading bytes are those that quoting has to deal with: two above 0x7f, a control
  // character, a quote and a backslash, after one plain letter.
  std::string const huge = std::string("N\x80\xff\x01'\\", 6) + std::string(100'000 - 6, 'x');
  // With the six bytes before them these make 64, which is how many of the peer's bytes are
  // quoted. The cut counts raw bytes, so the escaped text is longer than 64.
  std::string const prefix = std::string(58, 'x');

  Link link(Link::End::acceptor);
  std::string const what =
      Support::raised<Kox::Exception>([&] { link.receive(messages(creationOf(huge, "e", "b"))); });
  EXPECT_LT(what.size(), 200);
  EXPECT_TRUE(std::ranges::none_of(what, [](char c) { return (c & 0x80) != 0; })) << what;

  expectRefusal(messages(creationOf(huge, "e", "b")),
                malformed + R"(unknown type 'N\x80\xff\x01\'\\)" + prefix + "'...");
  // The first root with the long name is accepted, and the fault arises only when the second takes
  // the same name. Directory d has no part in it and must stay as it was.
  expectRefusal(messages("b 81; " + creationOf("Zorva::Dir", huge, "b") + "; d 81; " +
                         creationOf("Zorva::Dir", huge, "d")),
                malformed + R"(two roots are named 'N\x80\xff\x01\'\\)" + prefix + "'...");
  // A full name, which is not quoted, keeps its quotes, and its end as well as its start.
  expectRefusal(messages(creationOf("Zorva::Dir", huge, "b") + "; b 105 0001"),
                malformed + R"(no message 261 is known for N\x80\xff\x01'\\)" +
                    std::string(10, 'x') + "..." + std::string(48, 'x'));
}

}  // namespace
}  // namespace AttrLogTest
