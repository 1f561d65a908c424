// The nine collections. Each is reached through its row of the attribute table.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/allocations.h"
#include "tests/support/raises.h"
#include "tests/support/recorder.h"
#include "zorva/model/attributes.h"

namespace {

using Kox::make;
using Kox::NameInUseException;
using Kox::Ptr;
using Support::once;
using Support::watch;
using Zorva::Dir;
using Zorva::Script;
using Zorva::Suite;
using TestRun = Zorva::Test::Run;

// Runs the same sequence of creating, finding, notifying and removing over nine pairs of owner and
// attribute, then tests iteration order, changes that reactors make during a removal, exhausted
// memory and refused arguments. Reactors write their events to a journal, and each `take()` yields
// those since the last one, so statements cannot be reordered freely. The fixture supplies an
// owner of each kind. Its destructor removes the script's runs because each run holds a count on
// its test and would keep the script alive.
class Collections : public testing::Test {
 protected:
  ~Collections() override { script->runDelAll(); }

  Support::Journal journal;
  Ptr<Dir> dir = Zorva::dirFactory("dir");
  Ptr<Script> script = make<Script>("script");
  Ptr<Suite> suite = make<Suite>("suite");
  Ptr<Script::Run> scriptRun = make<Script::Run>(1, nullptr);
  Ptr<Suite::Run> suiteRun = make<Suite::Run>(2, nullptr);
};

// What all nine have in common, for the attribute `Id` of T. `rest` follows the key in a creation.
template <class T, Kox::AttributeId Id, auto Create, auto Begin, auto DelAll, auto Notify>
struct Operations {
  using Row = Zorva::RowOf<T, Id>;
  using Iterator = typename Row::Map::Iterator;
  using Value = typename Row::Value;

  // `delAt` is a parameter with its type spelled out because names such as `nodeDel` are
  // overloaded for a key and for an iterator, which an `auto` template argument could not tell
  // apart. The collection must be empty at the start, and is left empty.
  static void check(Ptr<T> const& owner, Value (T::*delAt)(Iterator&), std::string const& name,
                    auto const&... rest) {
    SCOPED_TRACE(name);
    T& entity = *owner;
    auto const& map = (entity.*Row::map)();
    // Names and numbers both print as 7, so one expected text serves both kinds of key.
    typename Row::Key key{};
    if constexpr (std::is_same_v<typename Row::Key, Kox::Name>) {
      key = "7";
    } else {
      key = 7;
    }
    auto const add = [&] { (entity.*Row::set)(key, rest...); };
    auto const find = [&] { return (entity.*Row::get)(key); };

    // Each event says whether the reactor found the key, and the number that its failure gets.
    Support::Journal journal;
    auto const reactor = watch<T>(owner, journal);
    reactor->reaction = [&] {
      journal.add(map[key] ? "found" : "gone");
      Support::fail();
    };
    // For `subdir` these are "subdir(7) found exception(258)" and "subdir(7) gone exception(258)":
    // the map has already changed when the reactor runs, and what the reactor throws does not
    // leave the setter.
    std::string const added = name + "(7) found exception(" + std::to_string(Id) + ")";
    std::string const removed = name + "(7) gone exception(" + std::to_string(Id) + ")";

    add();
    Value const first = find();
    // Setting the same member again is silent, whereas `Create` throws for a key in use.
    add();
    EXPECT_THROW((entity.*Create)(key, rest...), NameInUseException);
    EXPECT_EQ(journal.take(), added);
    EXPECT_EQ(map.count(), 1U);
    EXPECT_NE(first, Value());
    EXPECT_EQ(find(), first);

    // Kept across the removal and the new creation below. It then has a key that is in use but a
    // member that is not there, so removal by iterator must compare more than the key.
    Iterator stale = (entity.*Begin)();
    EXPECT_EQ((entity.*Row::del)(key), first);
    EXPECT_EQ((entity.*Row::del)(key), Value());
    EXPECT_EQ(find(), Value());
    EXPECT_EQ(journal.take(), removed);

    (entity.*Create)(key, rest...);
    Iterator end;
    EXPECT_EQ((entity.*delAt)(end), Value());
    EXPECT_EQ((entity.*delAt)(stale), Value()) << "another member has its key now";
    EXPECT_EQ(journal.take(), "");
    (entity.*Notify)(key);
    // Repeats the event without any change, so the reactor finds the key as it does after an
    // addition.
    EXPECT_EQ(journal.take(), added);

    Value const second = find();
    Iterator it = (entity.*Begin)();
    // A used iterator removes nothing the second time, but its key can still be read.
    EXPECT_EQ((entity.*delAt)(it), second);
    EXPECT_EQ((entity.*delAt)(it), Value());
    EXPECT_EQ(it.key(), key);
    EXPECT_EQ(journal.take(), removed);

    add();
    // Texts have no parent, and listed runs belong to another owner. An owned member loses its
    // parent on removal but keeps the attribute number, and an iterator holds a count on its
    // member.
    if constexpr (Row::kind == Zorva::Kind::owned) {
      EXPECT_EQ(find()->parent(), owner);
      EXPECT_EQ(find()->parentAttrId(), Id);
      EXPECT_FALSE(first->parent() || second->parent());
      EXPECT_EQ(first->parentAttrId(), Id);
      EXPECT_EQ(first->references(), 2U) << "`first` and `stale`";
    }
    (entity.*DelAll)();
    (entity.*DelAll)();
    // One event for the addition and one for the removal: the second `DelAll` meets an empty
    // collection and is silent.
    EXPECT_EQ(journal.take(), added + " " + removed);
  }
};

TEST_F(Collections, ThatOwnTheirMembersCreateFindAndRemove) {
  Operations<Dir, 258, &Dir::newSubdir, &Dir::subdirIterator, &Dir::subdirDelAll,
             &Dir::subdirNotify>::check(dir, &Dir::subdirDel, "subdir");
  Operations<Dir, 262, &Dir::newTest, &Dir::testIterator, &Dir::testDelAll,
             &Dir::testNotify>::check(dir, &Dir::testDel, "test");
  Operations<Dir, 263, &Dir::newSuite, &Dir::suiteIterator, &Dir::suiteDelAll,
             &Dir::suiteNotify>::check(dir, &Dir::suiteDel, "suite");
  Operations<Script, 387, &Script::newRun, &Script::runIterator, &Script::runDelAll,
             &Script::runNotify>::check(script, &Script::runDel, "run");
  Operations<Suite, 387, &Suite::newRun, &Suite::runIterator, &Suite::runDelAll,
             &Suite::runNotify>::check(suite, &Suite::runDel, "run");
  Operations<Suite, 386, &Suite::newNode, &Suite::nodeIterator, &Suite::nodeDelAll,
             &Suite::nodeNotify>::check(suite, &Suite::nodeDel, "node", script);
}

TEST_F(Collections, OfValuesAndReferencesCreateFindAndRemove) {
  using Own = Script::Run;
  using Listing = Suite::Run;
  Operations<Script, 386, &Script::newArgv, &Script::argvIterator, &Script::argvDelAll,
             &Script::argvNotify>::check(script, &Script::argvDel, "argv", "text");
  Operations<Own, 387, &Own::newArgv, &Own::argvIterator, &Own::argvDelAll,
             &Own::argvNotify>::check(scriptRun, &Own::argvDel, "argv", "text");
  Operations<Listing, 386, &Listing::newRun, &Listing::runIterator, &Listing::runDelAll,
             &Listing::runNotify>::check(suiteRun, &Listing::runDel, "run", scriptRun);
}

TEST_F(Collections, IgnoreAnIteratorOfAnotherCollection) {
  auto const other = make<Suite>("other");
  // Both suites have a node 1, so a check of the key alone would remove this one.
  auto const own = suite->nodeIs(1, nullptr);
  other->nodeIs(1, nullptr);
  auto foreignNode = other->nodeIterator();
  EXPECT_FALSE(suite->nodeDel(foreignNode));
  EXPECT_EQ(suite->node(1), own);
  EXPECT_EQ(other->node(1)->parent(), other);

  auto const inner = dir->subdirIs("same");
  inner->subdirIs("same");
  auto foreignDir = inner->subdirIterator();
  EXPECT_FALSE(dir->subdirDel(foreignDir));
  EXPECT_TRUE(dir->subdir("same") && inner->subdir("same"));
}

// With four bits, 8 (1000) reverses to 0001, 4 to 0010, 2 to 0100 and 10 (1010) to 0101, hence 8,
// 4, 2, 10. The members are added in mixed order so that neither result can come from insertion.
TEST_F(Collections, IterateByReversedBitsButNodesById) {
  auto const keys = [](auto it) {
    std::vector<unsigned> result;
    for (; it; it.advance()) result.push_back(it.key());
    return result;
  };
  for (unsigned const id : {3, 9, 1, 10, 7, 2, 8, 5, 4, 6}) {
    script->runIs(id);
    suite->nodeIs(id, nullptr);
  }
  EXPECT_EQ(keys(script->runIteratorConst()),
            (std::vector{8U, 4U, 2U, 10U, 6U, 1U, 9U, 5U, 3U, 7U}));
  EXPECT_EQ(keys(suite->nodeIteratorConst()),
            (std::vector{1U, 2U, 3U, 4U, 5U, 6U, 7U, 8U, 9U, 10U}));
}

// In three reversed bits the start order is 2, 1, 3, 7. The reactor acts once, at the removal of
// 2: 4 (001 reversed) lies behind that position and survives, while 6 (011) lies ahead and is
// removed next. 3 is already gone when its turn comes, so it is announced once.
TEST_F(Collections, RemoveAllTakesWhatAReactorAddsAheadOfIt) {
  for (unsigned const index : {1, 2, 3, 7}) script->argvIs(index, "x");
  auto const reactor = watch<Script>(script, journal);
  reactor->reaction = once([&] {
    script->argvIs(4, "behind");
    script->argvIs(6, "ahead");
    script->argvDel(3);
  });
  script->argvDelAll();
  EXPECT_EQ(journal.take(), "argv(2) argv(4) argv(6) argv(3) argv(6) argv(1) argv(7)");
  EXPECT_EQ(script->argvMap().count(), 1U);
  EXPECT_EQ(*script->argvIteratorConst().ptr(), "behind");
}

TEST_F(Collections, RemoveAllGoesOnWhenAReactorDropsTheOwner) {
  for (unsigned const id : {3, 1, 2}) suite->nodeIs(id, nullptr);
  auto const reactor = Support::watchWeakly<Suite>(suite, journal);
  // The first event drops the last outside pointer, yet nodes 2 and 3 are still announced: the
  // suite must last until the loop is over.
  reactor->reaction = [&] { suite = nullptr; };
  suite->nodeDelAll();
  EXPECT_EQ(journal.take(), "node(1) node(2) node(3) zeroReferences");
}

TEST_F(Collections, CreationReturnsAMemberThatAReactorRemoved) {
  auto const reactor = watch<Dir>(dir, journal);
  reactor->reaction = once([&] { EXPECT_EQ(dir->testDel("brief")->name(), "brief"); });
  // The result is the member that was created, not a second lookup, which would find nothing here.
  EXPECT_FALSE(dir->testIs("brief")->parent());
}

TEST_F(Collections, AreUnchangedWhenMemoryRunsOut) {
  auto const reactor = watch<Script>(script, journal);
  unsigned failedGrowths = 0;
  for (unsigned id = 0; id < 100; ++id) {
    // The first allocation is the member, and a second is the larger bucket array.
    for (unsigned failing = 1; !script->run(id); ++failing) {
      try {
        // Its scope ends before the handler, whose own checks may need memory.
        Support::Allocations const allocations(failing);
        script->runIs(id);
      } catch (std::bad_alloc const&) {
        failedGrowths += failing == 2;
        ASSERT_EQ(script->runMap().count(), id);
        ASSERT_EQ(journal.take(), "");
      }
    }
    EXPECT_EQ(journal.take(), "run(" + std::to_string(id) + ")");
    EXPECT_EQ(script->run(id)->parent(), script);
  }
  // Proves that the growth of the bucket array did fail at least once; otherwise the loop would
  // test the member's allocation alone.
  EXPECT_GT(failedGrowths, 0U);
}

TEST_F(Collections, NodeIsRefusesAnotherTest) {
  suite->nodeIs(1, script);
  suite->nodeIs(2, nullptr);
  auto const reactor = watch<Suite>(suite, journal);
  EXPECT_EQ(
      Support::raised<NameInUseException>([&] { suite->nodeIs(1, nullptr); }),
      std::string("Reinstantiating the entity with name '' where constructor parameter "
                  "attribute _test has a different value of null than the current value of ") +
          Kox::valueToStrepOfRawPtr(script.ptr(), typeid(Zorva::Test)).charPtr() + " not allowed");
  // The refusal works both ways, from a test to null and from null to a test, while equal
  // arguments return the existing node.
  EXPECT_THROW(suite->nodeIs(2, script), NameInUseException);
  EXPECT_FALSE(suite->nodeIs(2, nullptr)->test());
  EXPECT_EQ(suite->node(1)->test(), script);
  EXPECT_EQ(journal.take(), "");
}

TEST_F(Collections, LastTestTakesTheNumberOfNodesAsItsId) {
  auto const reactor = watch<Suite>(suite, journal);
  auto const other = make<Script>("other");
  // Only the two calls with a test add a node, numbered 0 and then 1.
  suite->lastTestIs(script);
  suite->lastTestIs(nullptr);
  suite->lastTestIs(script);
  suite->lastTestIs(nullptr);
  EXPECT_EQ(journal.take(), "node(0) node(1)");

  suite->nodeDel(0);
  // After node 0 is removed the count is 1, and node 1 already has another test. Adding node 5
  // makes the count 2, which is free, so the next call succeeds.
  EXPECT_THROW(suite->lastTestIs(other), NameInUseException);
  suite->nodeIs(5, script);
  suite->lastTestIs(other);
  EXPECT_EQ(journal.take(), "node(0) node(5) node(2)");
  EXPECT_EQ(suite->node(2)->test(), other);
}

TEST_F(Collections, AnArgumentIsReplacedInPlaceAndMayBeEmpty) {
  script->argvIs(3, "a");
  auto const reactor = watch<Script>(script, journal);
  // Replacing a text leaves the map's version alone, so the iterator taken before it stays usable
  // and reads the new text.
  auto const version = script->argvMap().version();
  auto const it = script->argvIteratorConst();
  script->argvIs(3, "");
  EXPECT_EQ(*it.ptr(), "");
  EXPECT_EQ(script->argvMap().version(), version);
  // An empty text is still a new member, and is announced.
  script->argvIs(4, "");
  script->argvDel(3);
  EXPECT_EQ(journal.take(), "argv(3) argv(4) argv(3)");
}

TEST_F(Collections, ASuiteRunHoldsRunsWithoutOwningThem) {
  auto const reactor = watch<Suite::Run>(suiteRun, journal);
  // A raw pointer, so that the count checked at the end is the suite run's alone. That count also
  // keeps the run alive after the script removes it.
  TestRun* const run = script->runIs(9).ptr();
  suiteRun->runIs(1, scriptRun);
  suiteRun->runIs(1, run);
  suiteRun->runIs(2, run);
  // Null removes the entry and is silent when there is none; `newRun` refuses it with an
  // exception.
  suiteRun->runIs(1, nullptr);
  suiteRun->runIs(1, nullptr);
  EXPECT_THROW(suiteRun->newRun(1, nullptr), Kox::RangeException);
  EXPECT_EQ(journal.take(), "run(1) run(1) run(2) run(1)");
  EXPECT_FALSE(suiteRun->koxRun(1));
  EXPECT_EQ(run->parent(), script);
  EXPECT_EQ(run->parentAttrId(), 387);

  script->runDel(9);
  EXPECT_EQ(suiteRun->koxRun(2)->value()->id(), 9U);
  EXPECT_EQ(run->references(), 1U);
  EXPECT_FALSE(run->parent());
}

}  // namespace
