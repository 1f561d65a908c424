/*
 * Implements a directory whose three owned collections work alike. For each, a Members alias ties
 * the owner type to an attribute number, and the methods pass it the directory and the map to work
 * on. Lookups read the map directly, while creation, removal and notification go through the
 * shared helpers. The destructor empties the collections before the maps themselves are destroyed.
 */
#include "zorva/model/dir.h"

#include "zorva/model/operations.h"

namespace Zorva {
namespace {

using Subdirs = Members<Dir, Dir::Attr::subdir>;
using Tests = Members<Dir, Dir::Attr::test>;
using Suites = Members<Dir, Dir::Attr::suite>;

}  // namespace

Dir::Dir(Kox::Name name) : Entity(std::move(name)) {}

Dir::~Dir() {
  beginTeardown();
  // Aliases and maps are paired by position, so both lists must keep the same order.
  removeLastMembers<Subdirs, Tests, Suites>(*this, subdir_, test_, suite_);
  // Comes last because the removals above still notify, and a reactor detached earlier would miss
  // them.
  detachReactors();
}

Kox::String8 Dir::attributeString(Kox::AttributeId id) const { return attributeName(*this, id); }

Dir::SubdirMap::IteratorConst Dir::subdirIteratorConst() const {
  return SubdirMap::IteratorConst(&subdir_);
}
Dir::SubdirMap::Iterator Dir::subdirIterator() { return SubdirMap::Iterator(&subdir_); }
Kox::Ptr<Dir> Dir::subdir(Kox::Name name) const { return subdir_[name]; }
Kox::ValidPtr<Dir> Dir::subdirIs(Kox::Name name) {
  return Subdirs::findOrCreate(*this, subdir_, name);
}
Kox::Ptr<Dir> Dir::newSubdir(Kox::Name name) { return Subdirs::create(*this, subdir_, name); }
Kox::Ptr<Dir> Dir::subdirDel(Kox::Name name) { return Subdirs::remove(*this, subdir_, name); }
Kox::Ptr<Dir> Dir::subdirDel(SubdirMap::Iterator& it) {
  return removeAt<Subdirs>(*this, subdir_, it);
}
void Dir::subdirDelAll() { removeAll<Subdirs>(*this, subdir_); }
// `onSubdir` serves creation and removal alike and gets only the name. A reactor tells them apart
// by looking the name up: null means that the member is gone.
void Dir::subdirNotify(Kox::Name name) { notify<Attr::subdir>(*this, name); }

void Dir::contextIs(Kox::Ptr<Kox::Entity> const& value) {
  change<Attr::context>(*this, context_, value);
}
void Dir::cellIdIs(Cell::CellId value) { change<Attr::cellId>(*this, cellId_, value); }

Dir::TestMap::IteratorConst Dir::testIteratorConst() const {
  return TestMap::IteratorConst(&test_);
}
Dir::TestMap::Iterator Dir::testIterator() { return TestMap::Iterator(&test_); }
Kox::Ptr<Script> Dir::test(Kox::Name name) const { return test_[name]; }
// Creates a missing script, so unlike `test` it has no null answer for an absent name.
Kox::ValidPtr<Script> Dir::testIs(Kox::Name name) {
  return Tests::findOrCreate(*this, test_, name);
}
Kox::Ptr<Script> Dir::newTest(Kox::Name name) { return Tests::create(*this, test_, name); }
Kox::Ptr<Script> Dir::testDel(Kox::Name name) { return Tests::remove(*this, test_, name); }
Kox::Ptr<Script> Dir::testDel(TestMap::Iterator& it) { return removeAt<Tests>(*this, test_, it); }
void Dir::testDelAll() { removeAll<Tests>(*this, test_); }
void Dir::testNotify(Kox::Name name) { notify<Attr::test>(*this, name); }

Dir::SuiteMap::IteratorConst Dir::suiteIteratorConst() const {
  return SuiteMap::IteratorConst(&suite_);
}
Dir::SuiteMap::Iterator Dir::suiteIterator() { return SuiteMap::Iterator(&suite_); }
Kox::Ptr<Suite> Dir::suite(Kox::Name name) const { return suite_[name]; }
Kox::ValidPtr<Suite> Dir::suiteIs(Kox::Name name) {
  return Suites::findOrCreate(*this, suite_, name);
}
// Works on `suite_` alone. Scripts are in `test_`, so a script and a suite may have the same name.
Kox::Ptr<Suite> Dir::newSuite(Kox::Name name) { return Suites::create(*this, suite_, name); }
Kox::Ptr<Suite> Dir::suiteDel(Kox::Name name) { return Suites::remove(*this, suite_, name); }
Kox::Ptr<Suite> Dir::suiteDel(SuiteMap::Iterator& it) {
  return removeAt<Suites>(*this, suite_, it);
}
void Dir::suiteDelAll() { removeAll<Suites>(*this, suite_); }
void Dir::suiteNotify(Kox::Name name) { notify<Attr::suite>(*this, name); }

Kox::Ptr<Dir> dirFactory(Kox::Name name) { return Kox::make<Dir>(std::move(name)); }

}  // namespace Zorva
