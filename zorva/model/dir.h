#pragma once

#include "kox/core/cxx20.h"

#include <cstdint>

#include "cell/cell_id.h"
#include "kox/collections/hash_map.h"
#include "kox/entity/entity.h"
#include "zorva/model/script.h"
#include "zorva/model/suite.h"

namespace Zorva {

// A directory of the catalogue. It owns subdirectories, scripts (`test`) and suites, by name.
//
// Every owned collection has these operations, told here for `subdir`:
//
//   subdir(name)       the member, or null.
//   subdirIs(name)     the member, created if it is absent. Only a creation notifies.
//   subdirDel(name)    removes the member and hands it over, without a parent; null if absent.
//   subdirDel(it)      the same for an iterator's member. An iterator whose member has left, or
//                      that walks another collection, acts as one at the end.
//   subdirDelAll()     removes the members one by one, in iteration order.
//   newSubdir(name)    the first half of subdirIs: links a member and tells nobody. A key that is
//                      taken raises Kox::NameInUseException.
//   subdirNotify(name) the second half: calls `onSubdir(name)`.
//
// Reactors are called after the change, and may change the collection again. Iteration order
// depends on the keys alone. Iterators survive every change, but must not outlive the owner. A
// dying owner removes its members in the same way, with notifications. A reactor may then take a
// reference to it, an interface or a generic iterator, but must not keep any of them.
//
// Here and in every entity, a setter that is given the current value does nothing. Otherwise it
// stores the value and then calls the reactors. It throws only what a reactor's
// `onNotificationException` throws.
class Dir : public Kox::Entity {
 public:
  class NotifieeConst;
  class Notifiee;
  class _Type;
  class GenericIf_;
  class KoxNboAttrLogSa;

  struct Attr {
    static constexpr Kox::AttributeId subdir = 258, context = 259, cellId = 260,
                                      activeSupeCellId = 261, test = 262, suite = 263;
  };

  using SubdirMap = Kox::HashMap<Dir, Kox::Name, Dir>;
  using TestMap = Kox::HashMap<Script, Kox::Name, Script>;
  using SuiteMap = Kox::HashMap<Suite, Kox::Name, Suite>;

  explicit Dir(Kox::Name name);
  ~Dir() override;

  static Kox::KoxType* _fwkType();
  Kox::KoxType* fwkType() const override { return _fwkType(); }
  Kox::String8 attributeString(Kox::AttributeId) const override;
  static Kox::AttrLogType const& _attrLogType();
  Kox::AttrLogType const* koxAttrLogType() const override { return &_attrLogType(); }

  Kox::Name const& fwkKey() const { return storedName(); }

  SubdirMap const& subdirMap() const { return subdir_; }
  SubdirMap::IteratorConst subdirIteratorConst() const;
  SubdirMap::Iterator subdirIterator();
  Kox::Ptr<Dir> subdir(Kox::Name) const;
  Kox::ValidPtr<Dir> subdirIs(Kox::Name);
  Kox::Ptr<Dir> newSubdir(Kox::Name);
  Kox::Ptr<Dir> subdirDel(Kox::Name);
  Kox::Ptr<Dir> subdirDel(SubdirMap::Iterator&);
  void subdirDelAll();
  void subdirNotify(Kox::Name);

  // Any entity, or null. The directory holds it, so a context at or above it makes a cycle.
  Kox::Ptr<Kox::Entity> context() const { return context_; }
  void contextIs(Kox::Ptr<Kox::Entity> const&);

  Cell::CellId cellId() const { return cellId_; }
  void cellIdIs(Cell::CellId);
  // The name by which any cell can address the active supervisor.
  Cell::CellId activeSupeCellId() const { return activeSupervisor; }

  TestMap const& testMap() const { return test_; }
  TestMap::IteratorConst testIteratorConst() const;
  TestMap::Iterator testIterator();
  Kox::Ptr<Script> test(Kox::Name) const;
  Kox::ValidPtr<Script> testIs(Kox::Name);
  Kox::Ptr<Script> newTest(Kox::Name);
  Kox::Ptr<Script> testDel(Kox::Name);
  Kox::Ptr<Script> testDel(TestMap::Iterator&);
  void testDelAll();
  void testNotify(Kox::Name);

  SuiteMap const& suiteMap() const { return suite_; }
  SuiteMap::IteratorConst suiteIteratorConst() const;
  SuiteMap::Iterator suiteIterator();
  Kox::Ptr<Suite> suite(Kox::Name) const;
  Kox::ValidPtr<Suite> suiteIs(Kox::Name);
  Kox::Ptr<Suite> newSuite(Kox::Name);
  Kox::Ptr<Suite> suiteDel(Kox::Name);
  Kox::Ptr<Suite> suiteDel(SuiteMap::Iterator&);
  void suiteDelAll();
  void suiteNotify(Kox::Name);

 private:
  template <class, class, class>
  friend class Kox::HashMap;

  static constexpr Cell::CellId activeSupervisor = 0x8000;

  SubdirMap subdir_;
  Kox::Ptr<Dir> fwkHmNext_;
  Kox::Ptr<Kox::Entity> context_;
  Cell::CellId cellId_;
  TestMap test_;
  SuiteMap suite_;
};

// To watch an entity, derive from its Notifiee, override the callbacks that matter, and call
// `notifierIs(entity)` and `isRegisteredNotifieeIs(true)`.
//
// Of a collection's three callbacks, an entity calls only the one that takes the key. The last
// keys and pending counts are where a generic interface keeps the changes it has yet to deliver.
class Dir::NotifieeConst : public Kox::ReactorOf<Dir> {
 public:
  virtual void onSubdir(Kox::Name) {}
  virtual void onSubdirkoxImmediate() {}
  virtual void onSubdir() {}
  virtual void onContext() {}
  virtual void onCellId() {}
  virtual void onTest(Kox::Name) {}
  virtual void onTestkoxImmediate() {}
  virtual void onTest() {}
  virtual void onSuite(Kox::Name) {}
  virtual void onSuitekoxImmediate() {}
  virtual void onSuite() {}

  Kox::Name subdirLastKey;
  std::uint8_t subdirPendingCount = 0;
  Kox::Name testLastKey;
  std::uint8_t testPendingCount = 0;
  Kox::Name suiteLastKey;
  std::uint8_t suitePendingCount = 0;
};

class Dir::Notifiee : public Dir::NotifieeConst {};

// A new Dir, held by the result alone.
Kox::Ptr<Dir> dirFactory(Kox::Name name);

}  // namespace Zorva
