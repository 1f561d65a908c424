/*
 * Implements a script and its runs by binding the shared collection templates to their fields.
 * Arguments go through Entries as plain values, and runs through Members, which also makes the
 * script their parent. Setters and removals store the change first and then notify with the key,
 * if there is one, so a reactor that reads back sees the new state.
 */
#include "zorva/model/script.h"

#include "zorva/model/operations.h"

namespace Zorva {
namespace {

using Argv = Entries<Script, Script::Attr::argv>;
using Runs = Members<Script, Script::Attr::run>;
using RunArgv = Entries<Script::Run, Script::Run::Attr::argv>;

}  // namespace

Script::Script(Kox::Name name) : Test(std::move(name)) {}

Script::~Script() {
  beginTeardown();
  // Must come before detachReactors, so that reactors still hear of the runs that leave. It must
  // also happen in this destructor, because run_ is gone by the time the base destructor runs. The
  // arguments need no such step, as their records hold no pointer to the script.
  removeLastMembers<Runs>(*this, run_);
  detachReactors();
}

Kox::String8 Script::attributeString(Kox::AttributeId id) const { return attributeName(*this, id); }

Script::ArgvMap::IteratorConst Script::argvIteratorConst() const {
  return ArgvMap::IteratorConst(&argv_);
}
Script::ArgvMap::Iterator Script::argvIterator() { return ArgvMap::Iterator(&argv_); }
Kox::String8 Script::argv(ArgIndex index) const { return Argv::lookup(argv_, index); }
// The empty text is stored like any other: argvIs(2, "") with no entry at 2 creates one and
// notifies, although argv(2) reads empty before and after.
void Script::argvIs(ArgIndex index, Kox::String8 value) { Argv::set(*this, argv_, index, value); }
Kox::Ptr<Script::KoxArgv> Script::newArgv(ArgIndex index, Kox::String8 value) {
  return Argv::create(argv_, index, value);
}
Kox::String8 Script::argvDel(ArgIndex index) { return Argv::remove(*this, argv_, index); }
Kox::String8 Script::argvDel(ArgvMap::Iterator& it) { return removeAt<Argv>(*this, argv_, it); }
void Script::argvDelAll() { removeAll<Argv>(*this, argv_); }
void Script::argvNotify(ArgIndex index) { notify<Attr::argv>(*this, index); }

Script::RunMap::IteratorConst Script::runIteratorConst() const {
  return RunMap::IteratorConst(&run_);
}
Script::RunMap::Iterator Script::runIterator() { return RunMap::Iterator(&run_); }
Kox::Ptr<Script::Run> Script::run(unsigned id) const { return run_[id]; }
Kox::ValidPtr<Script::Run> Script::runIs(unsigned id) {
  // A new run is marked as joining while reactors hear of it, and the mark is cleared on leaving
  // findOrCreate, even by an exception. An existing run is returned without a notification.
  return Runs::findOrCreate(*this, run_, id);
}
Kox::Ptr<Script::Run> Script::newRun(unsigned id) { return Runs::create(*this, run_, id); }
// The run has already lost its parent when reactors are called, and the returned pointer keeps it
// alive. An unknown id gives null and calls no reactor.
Kox::Ptr<Script::Run> Script::runDel(unsigned id) { return Runs::remove(*this, run_, id); }
Kox::Ptr<Script::Run> Script::runDel(RunMap::Iterator& it) {
  return removeAt<Runs>(*this, run_, it);
}
void Script::runDelAll() { removeAll<Runs>(*this, run_); }
void Script::runNotify(unsigned id) { notify<Attr::run>(*this, id); }

Script::Run::Run(unsigned id, Kox::Ptr<Test> const& test) : Test::Run(id, test) {}
Script::Run::~Run() { detachReactors(); }

Kox::String8 Script::Run::attributeString(Kox::AttributeId id) const {
  return attributeName(*this, id);
}

// A fresh run holds 0, so setting 0 first returns early and calls no reactor.
void Script::Run::exitCodeIs(int value) { change<Attr::exitCode>(*this, exitCode_, value); }

Script::Run::ArgvMap::IteratorConst Script::Run::argvIteratorConst() const {
  return ArgvMap::IteratorConst(&argv_);
}
Script::Run::ArgvMap::Iterator Script::Run::argvIterator() { return ArgvMap::Iterator(&argv_); }
Kox::String8 Script::Run::argv(ArgIndex index) const { return RunArgv::lookup(argv_, index); }
void Script::Run::argvIs(ArgIndex index, Kox::String8 value) {
  RunArgv::set(*this, argv_, index, value);
}
Kox::Ptr<Script::Run::KoxArgv> Script::Run::newArgv(ArgIndex index, Kox::String8 value) {
  return RunArgv::create(argv_, index, value);
}
Kox::String8 Script::Run::argvDel(ArgIndex index) { return RunArgv::remove(*this, argv_, index); }
Kox::String8 Script::Run::argvDel(ArgvMap::Iterator& it) {
  return removeAt<RunArgv>(*this, argv_, it);
}
void Script::Run::argvDelAll() { removeAll<RunArgv>(*this, argv_); }
void Script::Run::argvNotify(ArgIndex index) { notify<Attr::argv>(*this, index); }

}  // namespace Zorva
