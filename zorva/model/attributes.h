// The attribute tables. Dispatch, introspection and replication all work from these rows.
#pragma once

#include "kox/core/cxx20.h"

#include <tuple>

#include "zorva/model/attribute_kinds.h"
#include "zorva/model/config.h"
#include "zorva/model/dir.h"
#include "zorva/model/script.h"
#include "zorva/model/suite.h"
#include "zorva/model/test.h"
#include "zorva/model/test_run.h"

namespace Zorva {

// The first row of every type that derives straight from Kox::Entity.
inline constexpr Plain<Kox::FrameworkAttr::isNondestructing, &Kox::Entity::isNondestructing,
                       &Kox::Entity::isNondestructingIs,
                       &Kox::Entity::NotifieeConst::onIsNondestructing>
    isNondestructingRow{"isNondestructing"};

// `isDerived` compares `Base` with Kox::Entity. They are the same here, so Config's own numbers
// must lie from 258 to 385, and Kox's own, such as 6, may have rows too.
template <>
struct TypeInfo<Config> {
  using Base = Kox::Entity;
  static constexpr char const* name = "Zorva::Config";
};
// The rows stand as 6 and then 258, and `tableOf` stops the build if that order is broken. Both
// can change, so `modTime` has changing position 1 and `changingCount` is 2.
template <>
inline constexpr auto attributesOf<Config> = std::tuple{
    isNondestructingRow,
    Plain<Config::Attr::modTime, &Config::modTime, &Config::modTimeIs,
          &Config::NotifieeConst::onModTime>{"modTime"},
};

// A separate specialization from the table below, because `tableOf` needs `Base` to know which
// range the numbers must lie in.
template <>
struct TypeInfo<Dir> {
  using Base = Kox::Entity;
  static constexpr char const* name = "Zorva::Dir";
};
// The numbers are 6 and then 258 to 263. `activeSupeCellId` is a constant and takes no changing
// position, so `test` (262) is sixth in the table, at position 5, but has changing position 4.
// Turning that constant into a settable row would move `test` and `suite` up by one.
template <>
inline constexpr auto attributesOf<Dir> = std::tuple{
    isNondestructingRow,
    Collection<Kind::owned, Dir, Dir::SubdirMap, Dir::Attr::subdir, &Dir::subdirMap, &Dir::subdir,
               &Dir::subdirIs, &Dir::subdirDel, &Dir::NotifieeConst::onSubdir,
               &Dir::NotifieeConst::subdirLastKey, &Dir::NotifieeConst::subdirPendingCount>{
        "subdir"},
    Reference<Dir::Attr::context, &Dir::context, &Dir::contextIs, &Dir::NotifieeConst::onContext>{
        "context"},
    Plain<Dir::Attr::cellId, &Dir::cellId, &Dir::cellIdIs, &Dir::NotifieeConst::onCellId>{"cellId"},
    Constant<Dir::Attr::activeSupeCellId, &Dir::activeSupeCellId>{"activeSupeCellId"},
    Collection<Kind::owned, Dir, Dir::TestMap, Dir::Attr::test, &Dir::testMap, &Dir::test,
               &Dir::testIs, &Dir::testDel, &Dir::NotifieeConst::onTest,
               &Dir::NotifieeConst::testLastKey, &Dir::NotifieeConst::testPendingCount>{"test"},
    Collection<Kind::owned, Dir, Dir::SuiteMap, Dir::Attr::suite, &Dir::suiteMap, &Dir::suite,
               &Dir::suiteIs, &Dir::suiteDel, &Dir::NotifieeConst::onSuite,
               &Dir::NotifieeConst::suiteLastKey, &Dir::NotifieeConst::suitePendingCount>{"suite"},
};

// Script and Suite name this type as their `Base`. Its own numbers must stay below 386, where
// theirs begin, so that one number cannot mean both an attribute of Test and one of Script.
template <>
struct TypeInfo<Test> {
  using Base = Kox::Entity;
  static constexpr char const* name = "Zorva::Test";
};
// Five of the six rows can change. `self` has a getter but no setter or callback, so `saved`, the
// last row, is at table position 5 and changing position 4.
template <>
inline constexpr auto attributesOf<Test> = std::tuple{
    isNondestructingRow,
    Text<Test::Attr::description, &Test::description, &Test::descriptionIs,
         &Test::NotifieeConst::onDescription>{"description"},
    Plain<Test::Attr::showLog, &Test::showLog, &Test::showLogIs, &Test::NotifieeConst::onShowLog>{
        "showLog"},
    Plain<Test::Attr::interactive, &Test::interactive, &Test::interactiveIs,
          &Test::NotifieeConst::onInteractive>{"interactive"},
    Constant<Test::Attr::self, &Test::self>{"self"},
    Plain<Test::Attr::saved, &Test::saved, &Test::savedIs, &Test::NotifieeConst::onSaved>{"saved"},
};

// With Test as `Base`, `isDerived` is true, so the rows must be numbered from 386 to 513. A row
// for a Kox number such as 6 would stop the build here.
template <>
struct TypeInfo<Script> {
  using Base = Test;
  static constexpr char const* name = "Zorva::Script";
};
// Holds only what Script adds to Test. `withAttribute<Script>` therefore answers false for
// `isNondestructing` or `description`, and a caller that wants those must go on to the table of
// `Base`. `argv` is of kind entries and `run` is owned, so of the two only the runs are member
// entities.
template <>
inline constexpr auto attributesOf<Script> = std::tuple{
    Collection<Kind::entries, Script, Script::ArgvMap, Script::Attr::argv, &Script::argvMap,
               &Script::argv, &Script::argvIs, &Script::argvDel, &Script::NotifieeConst::onArgv,
               &Script::NotifieeConst::argvLastKey, &Script::NotifieeConst::argvPendingCount>{
        "argv"},
    Collection<Kind::owned, Script, Script::RunMap, Script::Attr::run, &Script::runMap,
               &Script::run, &Script::runIs, &Script::runDel, &Script::NotifieeConst::onRun,
               &Script::NotifieeConst::runLastKey, &Script::NotifieeConst::runPendingCount>{"run"},
};

// Suite and Script both number from 386, so a number in that range has a meaning only together
// with its type.
template <>
struct TypeInfo<Suite> {
  using Base = Test;
  static constexpr char const* name = "Zorva::Suite";
};
// `lastTest` is a command, with a setter but no getter, storage or callback. It takes a place in
// the table but no changing position, so `execution` is at table position 3 and changing position
// 2.
template <>
inline constexpr auto attributesOf<Suite> = std::tuple{
    Collection<Kind::owned, Suite, Suite::NodeMap, Suite::Attr::node, &Suite::nodeMap, &Suite::node,
               &Suite::nodeIs, &Suite::nodeDel, &Suite::NotifieeConst::onNode,
               &Suite::NotifieeConst::nodeLastKey, &Suite::NotifieeConst::nodePendingCount>{"node"},
    Collection<Kind::owned, Suite, Suite::RunMap, Suite::Attr::run, &Suite::runMap, &Suite::run,
               &Suite::runIs, &Suite::runDel, &Suite::NotifieeConst::onRun,
               &Suite::NotifieeConst::runLastKey, &Suite::NotifieeConst::runPendingCount>{"run"},
    Command<Suite::Attr::lastTest, &Suite::lastTestIs>{"lastTest"},
    Plain<Suite::Attr::execution, &Suite::execution, &Suite::executionIs,
          &Suite::NotifieeConst::onExecution>{"execution"},
};

// A node is no Test, though it has one as an argument. It derives straight from Kox::Entity, so it
// numbers from 258 and needs its own `isNondestructing` row.
template <>
struct TypeInfo<Suite::Node> {
  using Base = Kox::Entity;
  static constexpr char const* name = "Zorva::Suite::Node";
};
// `id` and `test` are fixed at construction, so `changes` is false for them. That leaves
// `isNondestructing`, `path` and `enabled` at changing positions 0, 1 and 2.
template <>
inline constexpr auto attributesOf<Suite::Node> = std::tuple{
    isNondestructingRow,
    Argument<Suite::Node::Attr::id, &Suite::Node::id>{"id"},
    Argument<Suite::Node::Attr::test, &Suite::Node::test>{"test"},
    Text<Suite::Node::Attr::path, &Suite::Node::path, &Suite::Node::pathIs,
         &Suite::Node::NotifieeConst::onPath>{"path"},
    Plain<Suite::Node::Attr::enabled, &Suite::Node::enabled, &Suite::Node::enabledIs,
          &Suite::Node::NotifieeConst::onEnabled>{"enabled"},
};

// Being nested in Test gives the run none of Test's rows, because only `Base` links one table to
// another.
template <>
struct TypeInfo<Test::Run> {
  using Base = Kox::Entity;
  static constexpr char const* name = "Zorva::Test::Run";
};
// Seven of the nine rows can change; `id` and `test` are arguments. `startTime` thus has table
// position 3 but changing position 1.
template <>
inline constexpr auto attributesOf<Test::Run> = std::tuple{
    isNondestructingRow,
    Argument<Test::Run::Attr::id, &Test::Run::id>{"id"},
    Argument<Test::Run::Attr::test, &Test::Run::test>{"test"},
    Plain<Test::Run::Attr::startTime, &Test::Run::startTime, &Test::Run::startTimeIs,
          &Test::Run::NotifieeConst::onStartTime>{"startTime"},
    Plain<Test::Run::Attr::finishTime, &Test::Run::finishTime, &Test::Run::finishTimeIs,
          &Test::Run::NotifieeConst::onFinishTime>{"finishTime"},
    Text<Test::Run::Attr::output, &Test::Run::output, &Test::Run::outputIs,
         &Test::Run::NotifieeConst::onOutput>{"output"},
    Plain<Test::Run::Attr::result, &Test::Run::result, &Test::Run::resultIs,
          &Test::Run::NotifieeConst::onResult>{"result"},
    Plain<Test::Run::Attr::passCount, &Test::Run::passCount, &Test::Run::passCountIs,
          &Test::Run::NotifieeConst::onPassCount>{"passCount"},
    Plain<Test::Run::Attr::failCount, &Test::Run::failCount, &Test::Run::failCountIs,
          &Test::Run::NotifieeConst::onFailCount>{"failCount"},
};

// The base is the run of a test and not Script, so the inherited rows are those of Test::Run.
template <>
struct TypeInfo<Script::Run> {
  using Base = Test::Run;
  static constexpr char const* name = "Zorva::Script::Run";
};
// Changing positions start again at 0 in each table. `exitCode` has position 0 here, as
// `isNondestructing` has in the table of Test::Run, so state kept by position must be kept apart
// for each type.
template <>
inline constexpr auto attributesOf<Script::Run> = std::tuple{
    Plain<Script::Run::Attr::exitCode, &Script::Run::exitCode, &Script::Run::exitCodeIs,
          &Script::Run::NotifieeConst::onExitCode>{"exitCode"},
    Collection<Kind::entries, Script::Run, Script::Run::ArgvMap, Script::Run::Attr::argv,
               &Script::Run::argvMap, &Script::Run::argv, &Script::Run::argvIs,
               &Script::Run::argvDel, &Script::Run::NotifieeConst::onArgv,
               &Script::Run::NotifieeConst::argvLastKey,
               &Script::Run::NotifieeConst::argvPendingCount>{"argv"},
};

// Shares the range from 386 with Script::Run, as the two are siblings under Test::Run.
template <>
struct TypeInfo<Suite::Run> {
  using Base = Test::Run;
  static constexpr char const* name = "Zorva::Suite::Run";
};
// `run` is of kind entries here but owned in Suite, so a suite's run lists other runs without
// having them as member entities. The single row still stands in a tuple, because the readers go
// through it with `std::apply`.
template <>
inline constexpr auto attributesOf<Suite::Run> = std::tuple{
    Collection<Kind::entries, Suite::Run, Suite::Run::RunMap, Suite::Run::Attr::run,
               &Suite::Run::runMap, &Suite::Run::run, &Suite::Run::runIs, &Suite::Run::runDel,
               &Suite::Run::NotifieeConst::onRun, &Suite::Run::NotifieeConst::runLastKey,
               &Suite::Run::NotifieeConst::runPendingCount>{"run"},
};

}  // namespace Zorva
