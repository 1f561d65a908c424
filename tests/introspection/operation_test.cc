/*
 * Drives catalogue entities and plain values through the generic interface `If`, naming attributes
 * by string or number, and compares the outcome with what the typed accessors report. An interface
 * to an entity shares that entity, so a set made through `call` shows at once in `dir`, `suite` or
 * `script`, while an interface to a value holds a copy. Results are mostly compared as the text
 * that `text` prints, in which names, strings, enumerators and entity paths stand in quotes and
 * numbers do not. Refused operations must throw the right exception with the exact message and
 * leave reference counts, notifications and values as they were. Attribute numbers such as 258 or
 * 386 are those of the registered types, so renumbering an attribute breaks the tests that use
 * them.
 */
#include <gmock/gmock.h>

#include "tests/support/generic.h"
#include "tests/support/raises.h"
#include "tests/support/recorder.h"

namespace {

using namespace Support;
using Kox::KoxAttr;
using Kox::Ptr;
using testing::EndsWith;
using Zorva::ArgIndex;

// The interfaces are built from members of Catalogue, which works because base classes are
// initialised before members. googletest makes a new fixture for each test, so a test may change
// these entities without putting them back.
struct Operation : testing::Test, Catalogue {
  If const configIf = genericValue(config), dirIf = genericValue(dir),
           scriptIf = genericValue(script), suiteIf = genericValue(suite),
           nodeIf = genericValue(node), scriptRunIf = genericValue(scriptRun),
           suiteRunIf = genericValue(suiteRun);
};

TEST_F(Operation, EveryRegisteredAttributeReadsByNameAsItsRegisteredType) {
  // A Dir without a context reads back as a null interface, and the loop calls value->type() on
  // each result, so the context has to be filled first.
  dir->contextIs(config);
  // The two extra objects are a bare Test and a bare Test::Run, the base types of the script, the
  // suite and their runs. They check the base types' own attribute tables, not just the copies in
  // derived types.
  for (Ptr<Kox::Entity> const& entity : std::initializer_list<Ptr<Kox::Entity>>{
           config, dir, script, suite, node, scriptRun, suiteRun, Kox::make<Zorva::Test>("plain"),
           Kox::make<Zorva::Test::Run>(1, script)}) {
    // The interface is const, so this also shows that reading needs no mutable access.
    If const object = genericValue(entity, true);
    // The loop walks the attributes of object->type(), so a wrong type here would make the later
    // checks pointless. Hence an assertion that stops the test.
    ASSERT_EQ(object->type(), entity->fwkType());
    for (auto it = object->type()->attributeIteratorConst(); it; it.advance()) {
      KoxAttr const& about = *it.ptr();
      // lastTest can be set but not read: opGet on it is refused.
      if (about.name() == "lastTest") continue;
      SCOPED_TRACE(object->type()->qualifiedName() + " " + about.name());
      // A keyed attribute cannot be read without an index, so it is counted instead. The count
      // comes back as unsigned whatever the type of the members.
      If const value =
          call(object, about.name().charPtr(), about.keyType() ? Op::opCount : Op::opGet);
      // isA rather than equality, because a value may be of a type derived from the declared one:
      // `self` is declared as Zorva::Test, but yields Zorva::Script for a script.
      EXPECT_TRUE(value->type()->isA(about.keyType() ? Kox::typeOf<unsigned>() : about.type()));
      EXPECT_TRUE(value->isConst());
      // Number to name must undo name to number, since `call` went in by name.
      EXPECT_EQ(object->attributeString(about.attributeId()), about.name());
    }
  }
  // fwkKey has the type of the entity's own key, so a script gives a quoted name and a node a bare
  // number.
  EXPECT_EQ(text(call(scriptIf, "fwkKey", Op::opGet)), "'ping'");
  EXPECT_EQ(text(call(nodeIf, "fwkKey", Op::opGet)), "3");
  EXPECT_EQ(text(call(dirIf, "activeSupeCellId", Op::opGet)), "32768");
  EXPECT_EQ(text(call(dirIf, "koxHasAttrLogInterface", Op::opGet)), "true");
  EXPECT_EQ(call(scriptIf, "self", Op::opGet)->type(), Zorva::Script::_fwkType());
}

TEST_F(Operation, SettingGoesThroughTheSetter) {
  struct Case {
    If object;
    char const *attribute, *text;
    // Reads the entity through its typed accessor after the set. A getter and a setter that were
    // wrong in the same way would agree with each other, but not with this.
    std::function<bool()> stored;
  };
  // Rows run in order on the same entities. The last two set isNondestructing to true and then to
  // false, so the second has a real change to make.
  for (Case const& c : std::initializer_list<Case>{
           {configIf, "modTime", "1.5", [&] { return config->modTime() == 1.5; }},
           {dirIf, "context", "'/lab/suite/all'", [&] { return dir->context() == suite; }},
           {dirIf, "cellId", "9", [&] { return dir->cellId() == 9; }},
           {scriptIf, "description", "'a b'", [&] { return script->description() == "a b"; }},
           {suiteIf, "execution", "'parallel'", [&] { return suite->execution() == 1; }},
           {nodeIf, "enabled", "false", [&] { return !node->enabled(); }},
           {scriptRunIf, "exitCode", "-2", [&] { return scriptRun->exitCode() == -2; }},
           {suiteRunIf, "result", "'failed'", [&] { return suiteRun->result() == 2; }},
           {suiteRunIf, "passCount", "4", [&] { return suiteRun->passCount() == 4; }},
           {nodeIf, "isNondestructing", "true", [&] { return node->isNondestructing(); }},
           {nodeIf, "isNondestructing", "false", [&] { return !node->isNondestructing(); }},
       }) {
    // The attribute's own type parses the text, so "9" becomes a Cell::CellId for cellId and
    // "'parallel'" becomes enumerator 1 for execution. The value must already have the attribute's
    // type, because a set does not convert.
    Kox::KoxType const* const type = c.object->type()->type_Attr()->attr(c.attribute)->type();
    // A plain set returns a null interface, unlike a set on an owned collection, which returns the
    // member.
    EXPECT_FALSE(call(c.object, c.attribute, Op::opSet, nullptr, type->genericIf(c.text, true)));
    EXPECT_TRUE(c.stored()) << c.attribute;
    // The text has to match what was parsed, so a new row must be spelled the way `text` prints
    // the value.
    EXPECT_EQ(text(call(c.object, c.attribute, Op::opGet)), c.text);
  }
  // Leaving out the value clears an attribute that holds an entity. For a bool such as showLog the
  // same call is refused as a missing value.
  call(dirIf, "context", Op::opSet);
  EXPECT_FALSE(call(dirIf, "context", Op::opGet));
  // lastTest cannot be read back, so its effect is checked in the suite's node 1.
  call(suiteIf, "lastTest", Op::opSet, nullptr, suiteIf);
  EXPECT_EQ(suite->node(1)->test(), suite);
}

TEST_F(Operation, OwnedMembersAreCreatedFoundAndRemoved) {
  Journal journal;
  // Kept in a variable so that this reference to the recorder lasts through the calls below
  // instead of ending with the statement.
  auto const recorder = watch<Zorva::Dir>(dir, journal);
  // The version is taken before the change so that it can be seen to differ afterwards. Its actual
  // value does not matter.
  std::string const version = text(call(dirIf, "subdir", Op::opVersion));
  // An owned member is made from a list of constructor arguments, not from a ready object, and its
  // key is among them. That is why opSet on such a collection refuses an index.
  If const arguments = list({name("net")});
  EXPECT_EQ(text(call(dirIf, "subdir", Op::opSet, nullptr, arguments)), "'/lab/subdir/net'");
  // The second set finds the existing member, so the journal holds one entry for two calls.
  // Finding requires the other constructor arguments to agree: asking for node 3 with a different
  // test is refused with a name-in-use error.
  EXPECT_EQ(text(call(dirIf, "subdir", Op::opSet, nullptr, arguments)), "'/lab/subdir/net'");
  EXPECT_EQ(journal.take(), "subdir(net)");
  EXPECT_NE(text(call(dirIf, "subdir", Op::opVersion)), version);
  // Counting a collection accepts an index and ignores it, whereas opCount with an index on the
  // single value modTime is refused.
  EXPECT_EQ(text(call(dirIf, "subdir", Op::opCount, name("ignored"))), "1");
  EXPECT_EQ(text(call(dirIf, "subdir", Op::opHasKey, name("net"))), "true");
  // Constness passes from the owner to the member it hands out.
  EXPECT_TRUE(call(genericValue(dir, true), "subdir", Op::opGet, name("net"))->isConst());

  // Deleting hands the member back. It now prints as 'net' and no longer as '/lab/subdir/net',
  // because it has left its parent. Deleting or getting an absent member gives null and does not
  // throw.
  EXPECT_EQ(text(call(dirIf, "subdir", Op::opDel, name("net"))), "'net'");
  EXPECT_FALSE(call(dirIf, "subdir", Op::opDel, name("net")));
  EXPECT_FALSE(call(dirIf, "subdir", Op::opGet, name("net")));

  // A null entry is a valid argument for an entity parameter and makes a node without a test. It
  // differs from a missing entry: a list holding just the id is refused.
  call(suiteIf, "node", Op::opSet, nullptr, list({genericValue(4U), nullptr}));
  EXPECT_FALSE(suite->node(4)->test());
  // Only the id is passed. The run's other constructor argument, its test, is supplied by the
  // script that owns the collection.
  call(scriptIf, "run", Op::opSet, nullptr, list({genericValue(2U)}));
  EXPECT_EQ(script->run(2)->test(), script);
}

TEST_F(Operation, EntriesAreSetAndRemoved) {
  If const index = genericValue(ArgIndex(2));
  EXPECT_FALSE(call(scriptIf, "argv", Op::opSet, index, genericValue(Kox::String8("-v"))));
  EXPECT_EQ(script->argv(2), "-v");
  // Deleting an entry returns the old value. Afterwards the index reads as an empty string rather
  // than null, unlike a deleted owned member.
  EXPECT_EQ(text(call(scriptIf, "argv", Op::opDel, index)), "'-v'");
  EXPECT_EQ(text(call(scriptIf, "argv", Op::opGet, index)), "''");

  // The key belongs to the suite run and need not match the id of the run stored under it: here 4
  // leads to run 7.
  If const key = genericValue(4U);
  call(suiteRunIf, "run", Op::opSet, key, scriptRunIf);
  EXPECT_EQ(text(call(suiteRunIf, "run", Op::opGet, key)), "'/lab/test/ping/run/7'");
  // In a map of entities, setting null removes the entry, so the key is gone rather than present
  // with an empty value.
  call(suiteRunIf, "run", Op::opSet, key, nullptr);
  EXPECT_EQ(text(call(suiteRunIf, "run", Op::opHasKey, key)), "false");
}

TEST_F(Operation, ARefusalNamesItsCauseAndChangesNothing) {
  using E = Kox::Exception;
  struct Call {
    If object;
    char const* attribute;
    // A plain number, because some rows pass codes such as 0x82 and 0xff that the refusal has to
    // cope with. In the table 0 is opGet, 1 opCount, 2 opVersion, 3 opHasKey, 0x80 opSet, 0x81
    // opDel and 0x106 opIsDefault.
    unsigned op;
    // Braces in a row leave these null, which means that the call passes no index or no value.
    If index, value;
    E::Id exception;
  };
  struct Case {
    Call call;
    std::string message;
  };
  // One above ArgIndex's maximum of 31. Building badIndex from raw storage does not throw; the
  // range error comes when argv uses the index.
  unsigned const tooLarge = 32;
  // `hollow` claims to be a Dir but wraps a Config, and `hollowWalk` wraps a null pointer. Both
  // can be built, and reading an attribute through them is what must fail. `walkIf` is a proper
  // walk made from an empty argument list.
  If const one = genericValue(1U), word = name("a"), first = genericValue(ArgIndex(0)),
           badIndex = ArgIndex::_fwkType()->genericIf(&tooLarge, false),
           constDir = genericValue(dir, true), result = genericValue(Zorva::Test::Run::passed),
           constResult = genericValue(Zorva::Test::Run::passed, true),
           hollow = Zorva::Dir::_fwkType()->genericIf_(config.ptr(), false),
           hollowWalk = Zorva::RunWalk::_fwkType()->genericIf_(nullptr, false),
           walkIf = Zorva::RunWalk::_fwkType()->genericIf(list({}).ptr(), false);
  std::string const wrongType = "missing or wrong type: ";
  std::string const isConst = "attempting to modify a const instance";
  std::string const range = "ArgIndex::value < 0 or > ArgIndex::max not allowed";
  std::string const reading = "opGet, opCount, opVersion and opHasKey";
  std::string const changing = "opGet, opCount, opVersion, opHasKey, opSet and opDel";
  // The rows also fix the order of the checks when a call has several faults. Constness comes
  // first: a const Dir refuses opSet as const even with a stray index. Then comes the index:
  // opCount of modTime with one reports the index, not the unsupported operation. The operation is
  // judged before the value, so opSet of `id` is unsupported although a U32 was given. On a const
  // object 0x80 and 0xff are refused as changes, but 0x106, which lacks bit 0x80, is merely
  // unsupported.
  std::vector<Case> const cases{
      {{constDir, "activeSupeCellId", 0x80, one, {}, E::constId}, isConst},
      {{constDir, "subdir", 0xff, {}, {}, E::constId}, isConst},
      {{constDir, "subdir", 0x106, {}, {}, E::opNotSupportedId},
       "operation opIsDefault not supported: subdir, which takes " + changing},
      {{dirIf, "subdir", 0x82, {}, {}, E::opNotSupportedId},
       "operation 0x82 not supported: subdir, which takes " + changing},
      {{configIf, "modTime", 1, {}, {}, E::opNotSupportedId},
       "operation opCount not supported: modTime, which takes opGet and opSet"},
      {{configIf, "modTime", 1, one, {}, E::badIndexAttrId},
       "no index allowed: opCount of modTime, given U32"},
      {{configIf, "modTime", 0x80, {}, genericValue(1), E::typeId},
       wrongType + "opSet of modTime takes double, given int"},
      {{nodeIf, "id", 0x80, {}, one, E::opNotSupportedId},
       "operation opSet not supported: id, which takes opGet"},
      {{suiteIf, "lastTest", 0, {}, {}, E::opNotSupportedId},
       "operation opGet not supported: lastTest, which takes opSet"},
      {{suiteIf, "lastTest", 0x80, {}, dirIf, E::typeId},
       wrongType + "opSet of lastTest takes Zorva::Test, given Zorva::Dir"},
      {{scriptIf, "showLog", 0x80, {}, {}, E::typeId},
       wrongType + "opSet of showLog takes bool, given nothing"},
      {{scriptIf, "showLog", 0x80, {}, one, E::typeId},
       wrongType + "opSet of showLog takes bool, given U32"},
      {{dirIf, "subdir", 0, {}, {}, E::typeId},
       wrongType + "opGet of subdir takes Kox::Name for name, given nothing"},
      {{scriptIf, "run", 0x81, {}, {}, E::typeId},
       wrongType + "opDel of run takes U32 for id, given nothing"},
      {{scriptIf, "argv", 3, {}, {}, E::typeId},
       wrongType + "opHasKey of argv takes Zorva::ArgIndex for kox_index, given nothing"},
      {{scriptIf, "argv", 3, word, {}, E::typeId},
       wrongType + "opHasKey of argv takes Zorva::ArgIndex for kox_index, given Kox::Name"},
      {{scriptIf, "argv", 0x80, first, {}, E::typeId},
       wrongType + "opSet of argv takes Kox::String8, given nothing"},
      {{scriptIf, "argv", 0x80, badIndex, genericValue(Kox::String8("x")), E::rangeId}, range},
      {{suiteRunIf, "run", 0x80, one, scriptIf, E::typeId},
       wrongType + "opSet of run takes Zorva::Test::Run, given Zorva::Script"},
      {{dirIf, "subdir", 0x80, word, list({word}), E::badIndexAttrId},
       "no index allowed: opSet of subdir, given Kox::Name"},
      {{dirIf, "subdir", 0x80, {}, word, E::typeId},
       wrongType + "opSet of subdir takes Kox::GenericIf::List_, given Kox::Name"},
      {{dirIf, "subdir", 0x80, {}, list({}), E::typeId},
       wrongType + "opSet of subdir takes Kox::Name for name, given nothing"},
      {{dirIf, "subdir", 0x80, {}, list({word, word}), E::unknownArgId},
       "too many arguments: opSet of subdir takes 1, given 2"},
      {{scriptIf, "run", 0x80, {}, list({one, scriptIf}), E::unknownArgId},
       "too many arguments: opSet of run takes 1, given 2"},
      {{suiteIf, "node", 0x80, {}, list({nullptr, scriptIf}), E::typeId},
       wrongType + "opSet of node takes U32 for id, given nothing"},
      {{suiteIf, "node", 0x80, {}, list({one}), E::typeId},
       wrongType + "opSet of node takes Zorva::Test for test, given nothing"},
      {{suiteIf, "node", 0x80, {}, list({genericValue(3U), suiteIf}), E::nameInUseId},
       "Reinstantiating the entity with name '' where constructor parameter attribute _test has a "
       "different value of '/lab/suite/all' than the current value of '/lab/test/ping' not "
       "allowed"},
      {{hollow, "cellId", 0, {}, {}, E::typeId}, wrongType + "Dir"},
      {{hollow, "isNondestructing", 0, {}, {}, E::typeId}, wrongType + "Dir"},
      {{hollowWalk, "root", 0, {}, {}, E::typeId}, wrongType + "EntityWalk"},
      {{result, "value", 0x80, {}, result, E::opNotSupportedId},
       "operation opSet not supported: value, which takes opGet"},
      {{result, "value", 1, {}, {}, E::opNotSupportedId},
       "operation opCount not supported: value, which takes opGet"},
      {{constResult, "value", 0x80, {}, result, E::constId}, isConst},
      {{first, "hash", 0x80, {}, genericValue(32U), E::rangeId}, range},
      {{first, "hash", 0x80, {}, result, E::typeId},
       wrongType + "opSet of hash takes U32, given Zorva::Test::Run::Result"},
      {{first, "max", 0x80, {}, one, E::opNotSupportedId},
       "operation opSet not supported: max, which takes opGet"},
      {{walkIf, "root", 2, {}, {}, E::opNotSupportedId},
       "operation opVersion not supported: root, which takes opGet and opSet"},
      {{walkIf, "match", 0x80, {}, {}, E::opNotSupportedId},
       "operation opSet not supported: match, which takes " + reading},
      {{result, "passed", 0, {}, {}, E::unknownAttrId}, "unknown attribute: 'passed' of Result"},
      {{scriptIf, "Run", 0, {}, {}, E::unknownAttrId}, "unknown attribute: 'Run' of Script"},
  };

  Journal journal;
  // Holds the recorders alive and lists the objects whose reference counts could betray a leak.
  // The vector's own references are in both snapshots and cancel out.
  std::vector<Ptr<Kox::PtrInterface>> const watched{watch<Zorva::Dir>(dir, journal),
                                                    watch<Zorva::Script>(script, journal),
                                                    watch<Zorva::Suite>(suite, journal),
                                                    watch<Zorva::Suite::Run>(suiteRun, journal),
                                                    dir,
                                                    script,
                                                    suite,
                                                    one,
                                                    word,
                                                    scriptIf,
                                                    suiteIf};
  auto const counts = [&] {
    std::vector<unsigned> result;
    for (auto const& object : watched) result.push_back(object->references());
    return result;
  };
  // Taken after `cases` and `watched` are complete, since both hold references that would
  // otherwise look like leaks.
  auto const before = counts();
  for (auto const& [c, message] : cases) {
    try {
      call(c.object, c.attribute, static_cast<Op::OpId>(c.op), c.index, c.value);
      // Reached only if the call returned, which is a failure even when the result looks harmless.
      ADD_FAILURE() << c.attribute << " was not refused: " << message;
    } catch (E const& refusal) {
      // An exception carries a set of ids, so the row's id is looked up in the set, while the
      // message has to match in full.
      EXPECT_TRUE(refusal.ids().test(c.exception)) << refusal.what();
      EXPECT_EQ(refusal.what(), message);
    }
  }
  // A call that throws halfway must release each reference it took. The journal and the value of
  // `first` then show that nothing was notified and that the refused hash of 32 was not stored.
  EXPECT_EQ(counts(), before);
  EXPECT_EQ(journal.take(), "");
  EXPECT_EQ(text(first), "0");

  // One object of each kind: an entity, a value class, an enumeration and a plain number. 999 is
  // an attribute of none of them.
  for (If const& object : {scriptIf, first, result, one}) {
    EXPECT_THROW(object->attributeOp({999, Op::opGet}, {}, {}), Kox::UnknownAttrException);
    EXPECT_THROW(object->attributeIteratorConst(999), Kox::UnknownAttrException);
  }
  // Attribute 999 does not exist here either, yet constness is reported, so that check precedes
  // the lookup.
  EXPECT_THROW(constDir->attributeOp({999, Op::opSet}, {}, {}), Kox::ConstException);
  // 258 is `subdir`, a real collection of Dir, so it is the mismatched object that is refused. By
  // contrast, 259 below is `context`, a single value that cannot be iterated.
  EXPECT_THROW(hollow->attributeIteratorConst(258), Kox::TypeException);
  EXPECT_THROW(hollow->attributeIteratorKeyConst(258, word), Kox::TypeException);
  EXPECT_THROW(dirIf->attributeIteratorConst(259), Kox::OpNotSupportedException);
  // 386 is the suite run's `run`, a map whose key has no name of its own, so the message falls
  // back to kox_index.
  EXPECT_THAT(raised<Kox::TypeException>([&] { suiteRunIf->attributeIteratorKeyConst(386, {}); }),
              EndsWith(" kox_index"));
}

TEST_F(Operation, AnInterfaceIsOfItsTypeAndItsBases) {
  // An interface converts to pointers of its type's bases, but not to an unrelated type: Script is
  // refused although both derive from Test. The message names the type held.
  EXPECT_EQ(Kox::valueOf<Ptr<Zorva::Test>>(suiteIf.ptr()), suite);
  EXPECT_EQ(Kox::valueOf<Ptr<Kox::PtrInterface>>(nodeIf.ptr()), node);
  EXPECT_THAT(raised<Kox::TypeException>([&] { suiteIf->voidPtrIs(Zorva::Script::_fwkType()); }),
              EndsWith(" Suite"));

  // Presents a script as its base type Test, which is valid, unlike a Config presented as a Dir.
  // The clone keeps that view and its constness, so the Script attribute argv stays unknown to it.
  If const asTest = Zorva::Test::_fwkType()->genericIf_(script.ptr(), true);
  If const copy = asTest->clone();
  EXPECT_EQ(copy->type(), Zorva::Test::_fwkType());
  EXPECT_TRUE(copy->isConst());
  EXPECT_EQ(script->reactors().count(), 3U);
  EXPECT_THROW(copy->attributeId("argv"), Kox::UnknownAttrException);
}

TEST(ValueInterface, HoldsACopyOfItsOwn) {
  If const index = ArgIndex::_fwkType()->genericIf("7", false);
  If const copy = index->clone();
  // `hash` and `value` are two views of one number, so setting the first to 0 changes the second.
  // The clone keeps its 7.
  call(index, "hash", Op::opSet, nullptr, genericValue(0U));
  EXPECT_EQ(text(call(index, "value", Op::opGet)), "0");
  EXPECT_EQ(text(call(copy, "hash", Op::opGet)), "7");
  EXPECT_EQ(text(call(index, "max", Op::opGet)), "31");
  // ArgIndex has no attribute numbered 0; with opIsDefault that number asks about the whole value.
  // 0 is the default, 7 is not.
  EXPECT_EQ(text(index->attributeOp({0, Op::opIsDefault}, {}, {})), "true");
  EXPECT_EQ(text(copy->attributeOp({0, Op::opIsDefault}, {}, {})), "false");

  // The enumerators of Result run from 0 to 4. A number outside them is kept and printed with the
  // type's name.
  unsigned const unlisted = 7;
  Kox::KoxType const* const type = Zorva::Test::Run::_fwkType_Result();
  // The interface is a temporary that is gone after this statement, so `read` must own its value.
  // That is also why it is not const although its source was.
  If const read = call(type->genericIf(&unlisted, true), "value", Op::opGet);
  EXPECT_EQ(text(read), "'Test::Run::Result(7)'");
  EXPECT_FALSE(read->isConst());
  // genericIf also takes text or an argument list, so the cast selects the raw storage form. Null
  // storage yields the default, enumerator 0.
  EXPECT_EQ(text(type->genericIf(static_cast<void const*>(nullptr), true)), "'none'");
}

// An enumeration's one attribute is `value`, number 1, although its type also lists an enumerator
// under 1: a name read by number must read the same attribute back.
TEST(ValueInterface, OfAnEnumerationNamesOnlyItsValue) {
  // 1 is `passed` in Result and `parallel` in ExecutionType, so the attribute number meets an
  // enumerator in both.
  unsigned const parallel = 1;
  for (If const& held : {Zorva::Test::Run::_fwkType_Result()->genericIf(&parallel, true),
                         Zorva::Suite::_fwkType_ExecutionType()->genericIf(&parallel, true)}) {
    SCOPED_TRACE(held->type()->name().charPtr());
    EXPECT_EQ(held->attributeString(1), "value");
    EXPECT_EQ(held->attributeId("value"), 1);
    // 0 and 2 are enumerators of Result too, and must still not be taken for attributes.
    for (Kox::AttributeId const notOne : {0, 2}) {
      EXPECT_THAT(raised<Kox::UnknownAttrException>([&] { held->attributeString(notOne); }),
                  testing::StartsWith("unknown attribute: "));
    }
  }
}

TEST(ListConstructor, MakesAnObjectOrNamesTheFirstFault) {
  struct Case {
    char const* type;
    If arguments;
    // Either the text of the object made or the whole message of the exception. An unexpected
    // success or refusal therefore fails the comparison without a separate flag.
    char const* outcome;
  };
  // 40 serves twice: as a U32 where a name is wanted, and as a number above ArgIndex's limit of
  // 31.
  If const word = name("a"), big = genericValue(40U);
  // Arguments are checked from the left for type, then for number, and the range comes last: {40,
  // 'a'} for a Dir reports the U32, and {40, 40} for an ArgIndex reports too many arguments. An
  // empty list gives ArgIndex its default 0, but a null entry is a missing value and is refused.
  for (Case const& c : std::initializer_list<Case>{
           {"Zorva::Dir", list({word}), "'a'"},
           {"Zorva::Config", list({word}), "'a'"},
           {"Zorva::ArgIndex", list({}), "0"},
           {"Zorva::ArgIndex", list({genericValue(31U)}), "31"},
           {"Zorva::RunWalk", list({}), "<Zorva::RunWalk>"},
           {"Zorva::Dir", nullptr, "missing or wrong type: Kox::GenericIf::List_"},
           {"Zorva::Dir", list({}), "missing or wrong type: name"},
           {"Zorva::Dir", list({big, word}), "missing or wrong type: U32"},
           {"Zorva::Config", list({word, word}), "too many arguments: Config"},
           {"Zorva::ArgIndex", list({nullptr}), "missing or wrong type: value"},
           {"Zorva::ArgIndex", list({big, big}), "too many arguments: ArgIndex"},
           {"Zorva::ArgIndex", list({big}), "ArgIndex::value < 0 or > ArgIndex::max not allowed"},
           {"Zorva::TestWalk", list({nullptr}), "too many arguments: TestWalk"},
           {"Zorva::Script", list({word}), "Zorva::Script cannot be made from an argument list"},
       }) {
    Kox::KoxType const* const type = Kox::KoxType::typeNode(c.type);
    // Compared again after the attempt, because the list must survive both success and failure
    // unchanged.
    std::string const arguments = text(c.arguments);
    try {
      If const made = type->genericIf(c.arguments.ptr(), true);
      EXPECT_EQ(text(made), c.outcome);
      EXPECT_EQ(made->type(), type);
      // The object is new, so it is mutable even though the call asks for const.
      EXPECT_FALSE(made->isConst());
    } catch (Kox::Exception const& refusal) {
      EXPECT_STREQ(refusal.what(), c.outcome);
    }
    EXPECT_EQ(text(c.arguments), arguments);
  }
  auto const entity = Zorva::Config::_fwkType()->newEntity("c", Kox::Dir::root().ptr());
  EXPECT_EQ(entity->fwkType(), Zorva::Config::_fwkType());
  EXPECT_EQ(entity->fullName(), "c");
}

// Takes the iterator by value, so the caller's copy stays where it was. Each member adds
// "key=value " with a trailing space, which the expected strings include.
std::string rest(Kox::GenericIf::AttributeIteratorConst it) {
  std::string members;
  for (; it; it.advance()) members += text(it.key()) + "=" + text(it.ptr()) + " ";
  return members;
}

TEST_F(Operation, IteratorsVisitEachKindOfCollection) {
  scriptRun->argvIs(1, "b");
  scriptRun->argvIs(2, "c");
  suiteRun->runIs(5, scriptRun);
  // The three collections are an array of strings (387, argv), a map of entities (386, run) and
  // owned members (262, test). The order is the collection's own: argv gives 2 before 1.
  EXPECT_EQ(rest(scriptRunIf->attributeIteratorConst(387)), "2='c' 1='b' ");
  EXPECT_EQ(rest(suiteRunIf->attributeIteratorConst(386)), "5='/lab/test/ping/run/7' ");
  EXPECT_EQ(rest(dirIf->attributeIteratorKeyConst(262, name("ping"))), "'ping'='/lab/test/ping' ");
  // Members follow the constness of the object they are reached through, while the key is const in
  // both cases.
  for (bool const isConst : {false, true}) {
    auto const it = genericValue(scriptRun, isConst)->attributeIteratorConst(387);
    EXPECT_EQ(it.ptr()->isConst(), isConst);
    EXPECT_TRUE(it.key()->isConst());
  }
}

TEST_F(Operation, AnIteratorStartsOnItsKeyOrNowhereAndSurvivesChanges) {
  suite->nodeIs(1, script);
  suite->nodeIs(5, script);
  // The suite now has nodes 1, 3 and 5. Key 2 is absent, so the iterator starts at the end instead
  // of moving on to 3, and advancing it there does no harm.
  auto end = suiteIf->attributeIteratorKeyConst(386, genericValue(2U));
  end.advance();
  EXPECT_FALSE(end || end.ptr() || end.key());

  auto it = suiteIf->attributeIteratorKeyConst(386, genericValue(3U));
  auto const copy = it;
  // Deletes the node that both iterators stand on. `it` can still move on to 5, and the copy still
  // reports key 3.
  suite->nodeDel(3);
  it.advance();
  EXPECT_EQ(text(it.key()), "5");
  EXPECT_EQ(text(copy.key()), "3");
  // Removes node 5 through the iterator, which then stands on no member.
  suiteIf->attributeIterator_iterDel(it);
  EXPECT_FALSE(it);
}

}  // namespace
