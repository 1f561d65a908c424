#pragma once

#include "zorva/attrlog/script_adapter.h"
#include "zorva/attrlog/stream_adapter_of.h"
#include "zorva/attrlog/suite_adapter.h"

namespace Zorva {

// Replicates one Dir over one log. StreamAdapterOf describes the operations.
class Dir::KoxNboAttrLogSa : public StreamAdapterOf<Dir> {
 public:
  class FlowOut;

  KoxNboAttrLogSa(Kox_BitSet, Kox::Ptr<Dir> const&, unsigned creationWord, Kox::Ptr<Out> const&,
                  Kox::PtrInterface* channel);

  Kox::Ptr<FlowOut> flowOut() const;

  virtual void onIsNondestructing();
  virtual void onSubdir(Kox::Name name);
  virtual void onContext();
  virtual void onCellId();
  virtual void onTest(Kox::Name name);
  virtual void onSuite(Kox::Name name);

  void koxHandleSubdirSerializeSing(Kox::Name name, Kox::Ptr<Dir> const& member);
  bool koxHandleSubdirSerializeColl();
  AdapterPtr<Dir> subdirNboAttrLogAdapterIs(Kox_BitSet, Kox::Ptr<Dir> const&, unsigned creationWord,
                                            Kox::Ptr<Out> const&, Kox::PtrInterface* channel);
  AdapterPtr<Dir> subdirNboAttrLogAdapter(Kox::Ptr<Dir const> const&) const { return nullptr; }
  AdapterPtr<Dir> subdirNboAttrLogAdapterDel(Kox::Ptr<Dir> const&);

  void koxHandleTestSerializeSing(Kox::Name name, Kox::Ptr<Script> const& member);
  bool koxHandleTestSerializeColl();
  AdapterPtr<Script> testNboAttrLogAdapterIs(Kox_BitSet, Kox::Ptr<Script> const&,
                                             unsigned creationWord, Kox::Ptr<Out> const&,
                                             Kox::PtrInterface* channel);
  AdapterPtr<Script> testNboAttrLogAdapter(Kox::Ptr<Script const> const&) const { return nullptr; }
  AdapterPtr<Script> testNboAttrLogAdapterDel(Kox::Ptr<Script> const&);

  void koxHandleSuiteSerializeSing(Kox::Name name, Kox::Ptr<Suite> const& member);
  bool koxHandleSuiteSerializeColl();
  AdapterPtr<Suite> suiteNboAttrLogAdapterIs(Kox_BitSet, Kox::Ptr<Suite> const&,
                                             unsigned creationWord, Kox::Ptr<Out> const&,
                                             Kox::PtrInterface* channel);
  AdapterPtr<Suite> suiteNboAttrLogAdapter(Kox::Ptr<Suite const> const&) const { return nullptr; }
  AdapterPtr<Suite> suiteNboAttrLogAdapterDel(Kox::Ptr<Suite> const&);
};

template <>
struct NamedDirtyBits<Dir> : DirtyBits<Dir> {
  using DirtyBits::DirtyBits;
  using Attr = Dir::Attr;

  void koxIsIsNondestructingDirtyIs(bool on) { set(Kox::FrameworkAttr::isNondestructing, on); }
  void koxSubdirHasSyncedIs(bool on) { set(Attr::subdir, on); }
  void koxIsContextDirtyIs(bool on) { set(Attr::context, on); }
  void koxIsCellIdDirtyIs(bool on) { set(Attr::cellId, on); }
  void koxTestHasSyncedIs(bool on) { set(Attr::test, on); }
  void koxSuiteHasSyncedIs(bool on) { set(Attr::suite, on); }
};

class Dir::KoxNboAttrLogSa::FlowOut : public FlowOutOf<Dir> {
 public:
  using FlowOutOf<Dir>::FlowOutOf;

  using KoxDirtyBitSet0 = NamedDirtyBits<Dir>;
  KoxDirtyBitSet0& koxDirtyBitSet0() { return bits(); }

  using KoxIsSubdirDirtySet = DirtyKeys<Dir, Attr::subdir>;
  using KoxKoxIsSubdirDirty = KoxIsSubdirDirtySet::Record;
  auto newKoxIsSubdirDirty(Kox::Name name, bool flag) {
    return keys<Attr::subdir>().newKey(name, flag);
  }
  void koxIsSubdirDirtyIs(Kox::Name name, bool flag) { keys<Attr::subdir>().keyIs(name, flag); }
  bool koxIsSubdirDirtyDel(Kox::Name name) { return keys<Attr::subdir>().keyDel(name); }
  bool koxIsSubdirDirtyDel(KoxIsSubdirDirtySet::Iterator& it) {
    return keys<Attr::subdir>().keyDel(it);
  }

  using KoxIsTestDirtySet = DirtyKeys<Dir, Attr::test>;
  using KoxKoxIsTestDirty = KoxIsTestDirtySet::Record;
  auto newKoxIsTestDirty(Kox::Name name, bool flag) {
    return keys<Attr::test>().newKey(name, flag);
  }
  void koxIsTestDirtyIs(Kox::Name name, bool flag) { keys<Attr::test>().keyIs(name, flag); }
  bool koxIsTestDirtyDel(Kox::Name name) { return keys<Attr::test>().keyDel(name); }
  bool koxIsTestDirtyDel(KoxIsTestDirtySet::Iterator& it) { return keys<Attr::test>().keyDel(it); }

  using KoxIsSuiteDirtySet = DirtyKeys<Dir, Attr::suite>;
  using KoxKoxIsSuiteDirty = KoxIsSuiteDirtySet::Record;
  auto newKoxIsSuiteDirty(Kox::Name name, bool flag) {
    return keys<Attr::suite>().newKey(name, flag);
  }
  void koxIsSuiteDirtyIs(Kox::Name name, bool flag) { keys<Attr::suite>().keyIs(name, flag); }
  bool koxIsSuiteDirtyDel(Kox::Name name) { return keys<Attr::suite>().keyDel(name); }
  bool koxIsSuiteDirtyDel(KoxIsSuiteDirtySet::Iterator& it) {
    return keys<Attr::suite>().keyDel(it);
  }
};

}  // namespace Zorva
