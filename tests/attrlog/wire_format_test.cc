// Every kind of message against bytes worked out by hand from docs/wire-format.md.
#include "tests/attrlog/log_end.h"

namespace AttrLogTest {
namespace {

// One change and the message it has to produce. The change is a plain function pointer, so the
// lambdas in the tables cannot capture, and whatever they store outside the entity has to be
// static.
template <class T>
struct Step {
  void (*change)(T&);
  // The length, entity 3, and these bytes from the message number on.
  char const* length;
  char const* rest;
};

// Each change must be written as its bytes. A copy that reads them passes the change on to a second
// log, and so must write the same bytes again.
template <class T, class... Arguments>
void expectBothWays(std::vector<Step<T>> const& steps, Arguments const&... arguments) {
  // The source logs the original. The reader applies the same bytes to the replica, whose changes
  // the relay logs, so the relay's output shows what the reader understood.
  LogEnd source, reader(Demuxer::End::acceptor), relay;
  auto const original = make<T>(arguments...), replica = make<T>(arguments...);
  source.serve(original);
  reader.copy(replica, 3);
  relay.serve(replica);
  // Steps build on each other. A row may delete what an earlier one added, and reordering rows
  // shifts the identifiers they expect.
  for (Step<T> const& step : steps) {
    Bytes const expected = bytes(std::string(step.length) + " 0000000000000003 " + step.rest);
    step.change(*original);
    EXPECT_EQ(hex(source.take()), hex(expected));
    reader.receive(expected);
    EXPECT_EQ(hex(relay.take()), hex(expected));
    // A change that came in from a log must not be echoed to it.
    EXPECT_TRUE(reader.wrote("")) << step.rest;
  }
}

// clang-format off
TEST(WireFormat, Config) {
  expectBothWays<Config>({
    {[](Config& c) { c.isNondestructingIs(true); },  "00000001", "00000006 00 00000001 00000000 01 01 03"},
    {[](Config& c) { c.isNondestructingIs(false); }, "00000001", "00000006 00 00000001 00000000 01 00 03"},
    {[](Config& c) { c.modTimeIs(-2); },             "00000008", "00000102 01 00000000 00000000 01 c000000000000000 03"},
  }, "c");
}

TEST(WireFormat, Dir) {
  // A member is held while it is removed, or its release would follow.
  static Kox::Entities removed;
  // The length counts the bytes between the header and the closing 03. For subdirIs("a") that is 4
  // for the string's size, 1 of text and 8 for the new member's identifier: 13, or 0d. New members
  // take 5, 7 and 9 in turn. A delete carries the negated number of the message that added the
  // member, so 102 becomes fffffefe.
  expectBothWays<Dir>({
    {[](Dir& d) { d.contextIs(&d); },      "00000008", "00000103 01 00000000 00000000 01 0000000000000003 03"},
    {[](Dir& d) { d.contextIs(nullptr); }, "00000008", "00000103 01 00000000 00000000 01 0000000000000000 03"},
    {[](Dir& d) { d.cellIdIs(0x8102); },   "00000002", "00000104 01 00000000 00000000 01 8102 03"},
    {[](Dir& d) { d.subdirIs("a"); },      "0000000d", "00000102 01 00000000 00000097 01 00000001 61 0000000000000005 03"},
    {[](Dir& d) { d.testIs("bc"); },       "0000000e", "00000106 01 00000000 00000097 01 00000002 6263 0000000000000007 03"},
    {[](Dir& d) { d.suiteIs(""); },        "0000000c", "00000107 01 00000000 00000097 01 00000000 0000000000000009 03"},
    {[](Dir& d) { removed.push_back(d.subdirDel("a")); }, "00000005", "fffffefe 01 00000000 00000000 01 00000001 61 03"},
    {[](Dir& d) { removed.push_back(d.testDel("bc")); },  "00000006", "fffffefa 01 00000000 00000000 01 00000002 6263 03"},
    {[](Dir& d) { removed.push_back(d.suiteDel("")); },   "00000004", "fffffef9 01 00000000 00000000 01 00000000 03"},
  }, "d");
  // The static would otherwise keep the removed entities past this test.
  removed.clear();
}

TEST(WireFormat, Script) {
  static Ptr<Kox::Entity> removed;
  // A description has two words before its text, the size and a zero, where an argument has its
  // index and size. So "hi" takes 4 + 4 + 2 bytes, 0a, and so does "-v" at index 31.
  expectBothWays<Script>({
    {[](Script& s) { s.descriptionIs("hi"); }, "0000000a", "00000102 01 00000000 00000000 01 00000002 00000000 6869 03"},
    {[](Script& s) { s.descriptionIs(""); },   "00000008", "00000102 01 00000000 00000000 01 00000000 00000000 03"},
    {[](Script& s) { s.showLogIs(true); },     "00000001", "00000103 00 00000001 00000000 01 01 03"},
    {[](Script& s) { s.interactiveIs(true); }, "00000001", "00000104 00 00000001 00000000 01 01 03"},
    {[](Script& s) { s.savedIs(true); },       "00000001", "00000106 00 00000001 00000000 01 01 03"},
    {[](Script& s) { s.argvIs(31, "-v"); },    "0000000a", "00000182 01 00000000 00000000 01 0000001f 00000002 2d76 03"},
    {[](Script& s) { s.argvIs(0, ""); },       "00000008", "00000182 01 00000000 00000000 01 00000000 00000000 03"},
    {[](Script& s) { s.argvDel(31); },         "00000004", "fffffe7e 01 00000000 00000000 01 0000001f 03"},
    {[](Script& s) { s.runIs(0x01020304); },   "0000000c", "00000183 01 00000000 00000097 01 01020304 0000000000000005 03"},
    {[](Script& s) { removed = s.runDel(0x01020304); }, "00000004", "fffffe7d 01 00000000 00000000 01 01020304 03"},
  }, "s");
  removed = nullptr;
}

TEST(WireFormat, Suite) {
  static Kox::Entities removed;
  // A node is written as its index, its test's identifier (here the suite's own 3) and its own new
  // identifier: 4 + 8 + 8 bytes, 14 in hex. With a null test the middle one is 0, but the node
  // still gets its own, 7.
  expectBothWays<Suite>({
    {[](Suite& s) { s.executionIs(Suite::parallel); }, "00000004", "00000185 01 00000000 00000000 01 00000001 03"},
    {[](Suite& s) { s.nodeIs(1, &s); },      "00000014", "00000182 01 00000000 00000097 01 00000001 0000000000000003 0000000000000005 03"},
    {[](Suite& s) { s.nodeIs(2, nullptr); }, "00000014", "00000182 01 00000000 00000097 01 00000002 0000000000000000 0000000000000007 03"},
    {[](Suite& s) { s.runIs(4); },           "0000000c", "00000183 01 00000000 00000097 01 00000004 0000000000000009 03"},
    {[](Suite& s) { removed.push_back(s.nodeDel(1)); }, "00000004", "fffffe7e 01 00000000 00000000 01 00000001 03"},
    {[](Suite& s) { removed.push_back(s.runDel(4)); },  "00000004", "fffffe7d 01 00000000 00000000 01 00000004 03"},
  }, "s");
  removed.clear();
}

TEST(WireFormat, Node) {
  // The path is given an explicit size, since a plain literal would end at its leading zero byte.
  // That byte has to be written as 00 before the 2f.
  expectBothWays<Suite::Node>({
    {[](Suite::Node& n) { n.pathIs(std::string_view("\0/", 2)); }, "0000000a", "00000104 01 00000000 00000000 01 00000002 00000000 002f 03"},
    {[](Suite::Node& n) { n.enabledIs(false); },                   "00000001", "00000105 00 00000001 00000000 01 00 03"},
  }, 1U, nullptr);
}

TEST(WireFormat, ScriptRun) {
  using R = Script::Run;
  // The values probe sign and precision: 1U << 31 has to stay unsigned as 80000000, -2 becomes
  // fffffffe, and 0.1 has to keep the rounded last digit of its double.
  expectBothWays<R>({
    {[](R& r) { r.startTimeIs(12.5); },     "00000008", "00000104 01 00000000 00000000 01 4029000000000000 03"},
    {[](R& r) { r.finishTimeIs(0.1); },     "00000008", "00000105 01 00000000 00000000 01 3fb999999999999a 03"},
    {[](R& r) { r.outputIs("ok"); },        "0000000a", "00000106 01 00000000 00000000 01 00000002 00000000 6f6b 03"},
    {[](R& r) { r.resultIs(R::failed); },   "00000004", "00000107 01 00000000 00000000 01 00000002 03"},
    {[](R& r) { r.passCountIs(7); },        "00000004", "00000108 00 00000004 00000000 01 00000007 03"},
    {[](R& r) { r.failCountIs(1U << 31); }, "00000004", "00000109 00 00000004 00000000 01 80000000 03"},
    {[](R& r) { r.exitCodeIs(-2); },        "00000004", "00000182 00 00000004 00000000 01 fffffffe 03"},
    {[](R& r) { r.argvIs(3, "x"); },        "00000009", "00000183 01 00000000 00000000 01 00000003 00000001 78 03"},
    {[](R& r) { r.argvDel(3); },            "00000004", "fffffe7d 01 00000000 00000000 01 00000003 03"},
  }, 1U, nullptr);
}

TEST(WireFormat, SuiteRun) {
  using R = Suite::Run;
  // A null run removes the entry, so the second step is written as the negated 182, fffffe7e, with
  // the index alone. Setting a run refers to an existing entity and hands out no identifier.
  expectBothWays<R>({
    {[](R& r) { r.runIs(9, &r); },      "0000000c", "00000182 01 00000000 00000000 01 00000009 0000000000000003 03"},
    {[](R& r) { r.runIs(9, nullptr); }, "00000004", "fffffe7e 01 00000000 00000000 01 00000009 03"},
  }, 1U, nullptr);
}

TEST(WireFormat, Creation) {
  std::string const named = "03 00000005 00000001 'n'", numbered = "03 0000000c 00000009 0000000000000000";
  // Types run from the most derived to its base, each with its own size. For Config the length is
  // 1 + 4 + 17 for the types, 1 + 4 + 5 for the arguments and 1 + 4 + 8 for the identifier: 45, or
  // 2d.
  struct { Ptr<Kox::Entity> entity; char const* length; char const* types; std::string arguments; } const cases[] = {
    {make<Config>("n"),    "0000002d", "00000011 0000000d 'Zorva::Config'", named},
    {make<Dir>("n"),       "0000002a", "0000000e 0000000a 'Zorva::Dir'", named},
    {make<PlainTest>("n"), "0000002b", "0000000f 0000000b 'Zorva::Test'", named},
    {make<Script>("n"),    "0000003c", "00000020 0000000d 'Zorva::Script' 0000000b 'Zorva::Test'", named},
    {make<Suite>("n"),     "0000003b", "0000001f 0000000c 'Zorva::Suite' 0000000b 'Zorva::Test'", named},
    {make<Suite::Node>(9, nullptr), "00000039", "00000016 00000012 'Zorva::Suite::Node'", numbered},
    {make<TestRun>(9, nullptr),     "00000037", "00000014 00000010 'Zorva::Test::Run'", numbered},
    {make<Script::Run>(9, nullptr), "0000004d", "0000002a 00000012 'Zorva::Script::Run' 00000010 'Zorva::Test::Run'", numbered},
    {make<Suite::Run>(9, nullptr),  "0000004c", "00000029 00000011 'Zorva::Suite::Run' 00000010 'Zorva::Test::Run'", numbered},
  };
  // clang-format on
  for (auto const& [entity, length, types, arguments] : cases) {
    Bytes const expected =
        bytes(std::string(length) + " 0000000000000001 00000088 01 00000000 00000000 01 01 " +
              types + arguments + " 04 00000008 0000000000000003 03");
    // The logs are new for each case because 3 is the first identifier a log gives out, and source
    // and relay both have to write it.
    LogEnd source, reader(Demuxer::End::acceptor), relay;
    source.serve(entity)->doSerializeOrphan();
    EXPECT_EQ(hex(source.take()), hex(expected));

    reader.receive(expected);
    Ptr<Kox::Entity> const built = reader.demuxer->reactor(Kox::EntityId(3))->koxNotifierEntity();
    relay.serve(built)->doSerializeOrphan();
    EXPECT_EQ(hex(relay.take()), hex(expected));
  }
}

TEST(WireFormat, ARunsTestIsAnnouncedBeforeItAndAnUnknownTypeFallsBackOnItsBase) {
  // Here <t> stands for a string with its size and #5 for an eight-byte identifier. The run is
  // served first and takes 3, its test takes 5, yet the test's message goes first, so that #5 is
  // known when the run's arguments are read.
  std::string const test = "1 88 01 0000000f <Zorva::Test> 03 00000005 <t> 04 00000008 #5;";
  std::string const arguments = " 03 0000000c 00000009 #5 04 00000008 #3";
  LogEnd source, reader(Demuxer::End::acceptor);
  source.serve(make<TestRun>(9, make<PlainTest>("t")))->doSerializeOrphan();
  EXPECT_TRUE(source.wrote(test + "1 88 01 00000014 <Zorva::Test::Run>" + arguments));

  // The reader has no type called New, so it builds the next one listed. The extra name adds 4 + 3
  // bytes to the section, from 14 to 1b.
  reader.receive(test + "1 88 01 0000001b <New> <Zorva::Test::Run>" + arguments);
  auto const* const run = reader.demuxer->reactor(Kox::EntityId(3))->koxNotifierEntity();
  EXPECT_EQ(dynamic_cast<TestRun const&>(*run).test()->name(), "t");
}

TEST(WireFormat, Marker) {
  LogEnd source(Demuxer::End::acceptor);
  // Identifiers given out by an acceptor have the top bit set, which keeps them apart from the
  // initiator's.
  source.serve(make<Dir>("d"))->sendTransactionMarker(0x106, Adapter::attrTransactionEnd, 0);
  EXPECT_EQ(hex(source.take()), hex(bytes("0000000c 8000000000000003 00000080 01 00000000 00000000 "
                                          "01 00000106 00000002 00000000 03")));
}

// The initiator has to write this and the acceptor has to read it, so both directions are held to
// the same text.
constexpr char publication[] = "3 81; 1 88 01 0000000e <Zorva::Dir> 03 00000005 <d> 04 00000008 #3";

TEST(WireFormat, ARootIsPublishedTransferredAndHasAMemberReleased) {
  auto const root = Zorva::dirFactory("d");
  Link link(Link::End::initiator);
  link.publish(root);
  // Publishing also sends the current state. The directory is empty, so the begin and end pairs
  // enclose nothing.
  EXPECT_TRUE(areMessages(drain(link), std::string(publication) +
                                           "; 3 6 00; 3 begin 102; 3 end 102; 3 103 #0; 3 104 0000;"
                                           "3 begin 106; 3 end 106; 3 begin 107; 3 end 107"));
  root->subdirIs("a");
  root->subdirDel("a");
  // Nothing holds the removed member here, so its release, 5 82, follows the delete.
  EXPECT_TRUE(areMessages(drain(link), "3 102+ <a> #5; 3 -102 <a>; 5 82"));

  Link reader(Link::End::acceptor);
  reader.receive(messages(std::string(publication) + "; 3 102+ <a> #5; 3 102+ <b> #7; 5 82"));
  auto const replica = Kox::dynamicCast<Dir>(reader.replica("d"));
  // The peer's release of 5 alone takes "a" out of the replica, without a delete.
  EXPECT_FALSE(replica->subdir("a"));
  replica->subdirDel("b");
  EXPECT_TRUE(areMessages(drain(reader), "1 86 #4; 3 -102 <b>; 1 85"));
}

TEST(WireFormat, UnknownAndResendMendAReferenceToADeadEntity) {
  LogEnd naming;
  naming.serve(make<Dir>("d"));
  // Neither 5 nor 7 exists in this log. The reference to 5 is answered by 83 to that identifier
  // and 84 to entity 3, naming attribute 103 and the value it had. The message addressed to 7
  // draws an 83 for 7 and another for the identifier it brought along.
  naming.receive("3 103 #5; 7 102+ <a> #8000000000000003");
  EXPECT_TRUE(naming.wrote("5 83; 3 84 00000103 #5; 7 83; 8000000000000003 83"));

  LogEnd other(Demuxer::End::acceptor);
  auto const root = make<Dir>("d"), context = make<Dir>("d");
  root->contextIs(context);
  other.copy(root, 3);
  other.copy(context, 5);
  // The peer asks about its own identifier only after it has released it.
  other.receive("5 82; 5 83; 3 84 00000103 #5");
  // The context is still alive here after the peer's release of 5, so it is announced again under
  // an identifier of this end, and the attribute is sent again with the new one.
  EXPECT_TRUE(
      other.wrote("1 88 01 0000000e <Zorva::Dir> 03 00000005 <d> 04 00000008 #8000000000000007;"
                  "3 103 #8000000000000007"));
}

}  // namespace
}  // namespace AttrLogTest
