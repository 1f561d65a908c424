// The nine entity classes: how they start, their attribute names and their setters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/recorder.h"

namespace {

using Kox::make;
using Kox::Ptr;
using Support::watch;
using Zorva::Config;
using Zorva::Dir;
using Zorva::Script;
using Zorva::Suite;
using TestRun = Zorva::Test::Run;

// Checks the initial state of the entities, the names of their attributes and what their setters
// store and announce. `expectSetter` takes one attribute through a change while a reactor writes
// to the shared journal, and one test applies it to a list of attributes. Other tests cover
// equality of numbers and texts, which reactors a change reaches, and full names. The fixture's
// members are built in the order of declaration, so `script` must precede the node and the run
// that take it as their test.
class Entities : public testing::Test {
 protected:
  // Takes an attribute of `entity`, as a T, from its initial value to another.
  template <class T, class Get, class Set, class Value>
  void expectSetter(Ptr<T> const& entity, Kox::AttributeId id, std::string const& name, Get get,
                    Set set, Value const& initial, std::type_identity_t<Value> const& other) {
    SCOPED_TRACE(name);
    auto const reactor = watch<T>(entity, journal);
    // Reads the attribute during the event, which must already show the new value, and then throws
    // to show that the setter still returns normally.
    reactor->reaction = [&] {
      EXPECT_EQ(std::invoke(get, *entity), other) << "the value is stored first";
      Support::fail();
    };
    EXPECT_EQ(std::invoke(get, *entity), initial);
    // Setting the current value is silent, and so is the second of the two calls below. For
    // `modTime` the journal thus holds "modTime exception(258)" once.
    std::invoke(set, *entity, initial);
    EXPECT_EQ(journal.take(), "");
    std::invoke(set, *entity, other);
    std::invoke(set, *entity, other);
    EXPECT_EQ(journal.take(), name + " exception(" + std::to_string(id) + ")");
    EXPECT_EQ(entity->attributeString(id).view(), name);
  }

  Support::Journal journal;
  Ptr<Config> config = Zorva::configFactory("config");
  Ptr<Dir> dir = Zorva::dirFactory("");
  Ptr<Script> script = make<Script>("script");
  Ptr<Suite> suite = make<Suite>("suite");
  Ptr<Suite::Node> node = make<Suite::Node>(3, script);
  Ptr<Script::Run> scriptRun = make<Script::Run>(4, script);
  Ptr<Suite::Run> suiteRun = make<Suite::Run>(5, nullptr);
};

TEST_F(Entities, StartWithTheirArgumentsAndOneCount) {
  // `script` is left out because it starts with more than one count: the fixture's pointer, the
  // node and the script run make three.
  std::pair<Kox::Entity*, char const*> const names[] = {
      {config.ptr(), "config"}, {dir.ptr(), ""},       {suite.ptr(), "suite"},
      {node.ptr(), ""},         {scriptRun.ptr(), ""}, {suiteRun.ptr(), ""}};
  for (auto const& [entity, name] : names) {
    EXPECT_EQ(entity->name(), name);
    EXPECT_EQ(entity->countWord(), 1U);
    EXPECT_FALSE(entity->parent());
    EXPECT_TRUE(entity->koxHasAttrLogInterface());
  }
  EXPECT_EQ(script->references(), 3U) << "the node and the run hold their test";
  EXPECT_EQ(script->self(), script);
  EXPECT_EQ(std::pair(node->id(), node->test()), std::pair(3U, script->self()));
  EXPECT_EQ(std::pair(scriptRun->id(), scriptRun->test()), std::pair(4U, script->self()));
  dir->cellIdIs(7);
  EXPECT_EQ(dir->activeSupeCellId().value(), 0x8000);
}

// A number without a name reads as "attribute 388". Numbers belong to a type: 387 is `run` for a
// script, `argv` for a script run and nothing for a suite run.
TEST_F(Entities, NameTheirAttributes) {
  auto const names = [](Ptr<Kox::Entity> const& entity, int first, int last) {
    Support::Journal words;
    for (int id = first; id <= last; ++id) words.add(entity->attributeString(id).charPtr());
    return words.take();
  };
  EXPECT_EQ(names(dir, 258, 263), "subdir context cellId activeSupeCellId test suite");
  EXPECT_EQ(names(suite, 258, 262), "description showLog interactive self saved");
  EXPECT_EQ(names(script, 386, 387), "argv run");
  EXPECT_EQ(names(suite, 386, 389), "node run attribute 388 execution");
  EXPECT_EQ(names(node, 258, 259), "id test");
  EXPECT_EQ(names(suiteRun, 258, 259), "id test");
  EXPECT_EQ(names(scriptRun, 386, 387), "exitCode argv");
  EXPECT_EQ(names(suiteRun, 386, 387), "run attribute 387");
  EXPECT_EQ(names(scriptRun, 5, 6), "zeroReferences isNondestructing");
}

TEST_F(Entities, SettersCompareStoreAndNotify) {
  using Test = Zorva::Test;
  // Gives the initial value its type. `expectSetter` deduces `Value` from that argument alone, and
  // `type_identity_t` lets a literal such as "d" convert to it.
  Kox::String8 const empty;
  expectSetter(config, 258, "modTime", &Config::modTime, &Config::modTimeIs, 0.0, 1.5);
  expectSetter(dir, 259, "context", &Dir::context, &Dir::contextIs, Ptr<Kox::Entity>(), config);
  expectSetter(dir, 260, "cellId", &Dir::cellId, &Dir::cellIdIs, Cell::CellId(0), 0xffff);
  expectSetter(script, 258, "description", &Test::description, &Test::descriptionIs, empty, "d");
  expectSetter(script, 259, "showLog", &Test::showLog, &Test::showLogIs, false, true);
  expectSetter(script, 260, "interactive", &Test::interactive, &Test::interactiveIs, false, true);
  expectSetter(script, 262, "saved", &Test::saved, &Test::savedIs, false, true);
  expectSetter(suite, 389, "execution", &Suite::execution, &Suite::executionIs, Suite::serial,
               Suite::ExecutionType{9});
  expectSetter(node, 260, "path", &Suite::Node::path, &Suite::Node::pathIs, empty, "p");
  // This attribute starts as true, so its change goes the other way from the other flags.
  expectSetter(node, 261, "enabled", &Suite::Node::enabled, &Suite::Node::enabledIs, true, false);
  expectSetter(suiteRun, 260, "startTime", &TestRun::startTime, &TestRun::startTimeIs, 0.0, 1.0);
  expectSetter(suiteRun, 261, "finishTime", &TestRun::finishTime, &TestRun::finishTimeIs, 0.0, 2.0);
  expectSetter(suiteRun, 262, "output", &TestRun::output, &TestRun::outputIs, empty, "o");
  expectSetter(suiteRun, 263, "result", &TestRun::result, &TestRun::resultIs, TestRun::none,
               TestRun::Result{7});
  expectSetter(suiteRun, 264, "passCount", &TestRun::passCount, &TestRun::passCountIs, 0U, ~0U);
  expectSetter(suiteRun, 265, "failCount", &TestRun::failCount, &TestRun::failCountIs, 0U, 2U);
  expectSetter(scriptRun, 386, "exitCode", &Script::Run::exitCode, &Script::Run::exitCodeIs, 0, -1);
  expectSetter(config, 6, "isNondestructing", &Config::isNondestructing,
               &Config::isNondestructingIs, false, true);
  // An entity with this flag set outlives its last count, so it is cleared to let the fixture's
  // `config` end.
  config->isNondestructingIs(false);
}

TEST_F(Entities, DoublesCompareAsNumbersAndTextsByContent) {
  auto const reactor = watch<TestRun>(scriptRun, journal);
  // Negative zero equals the stored 0.0, so it is not stored and the sign stays clear. NaN differs
  // even from itself, so setting it twice gives two events.
  scriptRun->startTimeIs(-0.0);
  EXPECT_FALSE(std::signbit(scriptRun->startTime()));
  scriptRun->finishTimeIs(std::numeric_limits<double>::quiet_NaN());
  scriptRun->finishTimeIs(scriptRun->finishTime());

  Kox::String8 const first = "same";
  scriptRun->outputIs(first);
  scriptRun->outputIs("same");
  // An equal text is not stored either: the output still points to the characters of `first`.
  EXPECT_EQ(scriptRun->output().charPtr(), first.charPtr());
  EXPECT_EQ(journal.take(), "finishTime finishTime output");
}

TEST_F(Entities, ADerivedTypesChangeReachesOnlyItsOwnInterface) {
  auto const base = watch<Zorva::Test>(suite, journal, "base.");
  auto const sister = watch<Script>(suite, journal, "sister.");
  auto const own = watch<Suite>(suite, journal);
  // A suite is not a `Script`, so this reactor has no notifier of its own type. It still receives
  // `saved`, which belongs to the common base, but neither `execution` nor the suite's runs.
  EXPECT_FALSE(sister->notifier());
  suite->savedIs(true);
  suite->executionIs(Suite::parallel);
  suite->runIs(1);
  suite->runDel(1);
  EXPECT_EQ(journal.take(), "base.saved sister.saved saved execution run(1) run(1)");

  auto const baseOfRun = watch<TestRun>(scriptRun, journal, "base.");
  auto const sisterOfRun = watch<Suite::Run>(scriptRun, journal, "sister.");
  scriptRun->passCountIs(1);
  scriptRun->exitCodeIs(1);
  // The exit code and the arguments belong to `Script::Run`, so neither a reactor to the base nor
  // one to `Suite::Run` hears of them.
  scriptRun->argvIs(1, "");
  EXPECT_EQ(journal.take(), "base.passCount sister.passCount");
}

TEST_F(Entities, FullNameIsTheWayFromTheTop) {
  auto const lab = Zorva::dirFactory("lab");
  // Each step below the top adds the attribute's name and the member's key; the top gives only its
  // own name.
  EXPECT_EQ(lab->subdirIs("a")->suiteIs("b")->nodeIs(7, nullptr)->fullName(),
            "lab/subdir/a/suite/b/node/7");
}

}  // namespace
