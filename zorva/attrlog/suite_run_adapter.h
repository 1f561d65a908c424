/*
 * Declares the replication of a Suite::Run, whose one attribute here is a keyed collection of
 * Test::Run references. A key's change is sent or marked, and FlowOut holds the marks as one bit
 * for the collection and a set of dirty keys.
 */
#pragma once

#include "zorva/attrlog/stream_adapter_of.h"
#include "zorva/attrlog/test_run_adapter.h"

namespace Zorva {

// Replicates one Suite::Run over one log. StreamAdapterOf describes the operations.
class Suite::Run::KoxNboAttrLogSa : public StreamAdapterOf<Suite::Run> {
 public:
  class FlowOut;

  KoxNboAttrLogSa(Kox_BitSet, Kox::Ptr<Suite::Run> const&, unsigned creationWord,
                  Kox::Ptr<Out> const&, Kox::PtrInterface* channel);

  Kox::Ptr<FlowOut> flowOut() const;

  virtual void onRun(unsigned id);

  // There are no functions here to make or detach an entry's adapter, as there are for a Suite's
  // members.
  void koxHandleRunSerializeSing(unsigned id, Kox::Ptr<Test::Run> const& run);
  bool koxHandleRunSerializeColl();
};

template <>
struct NamedDirtyBits<Suite::Run> : DirtyBits<Suite::Run> {
  using DirtyBits::DirtyBits;
  using Attr = Suite::Run::Attr;

  void koxRunHasSyncedIs(bool on) { set(Attr::run, on); }
};

class Suite::Run::KoxNboAttrLogSa::FlowOut : public FlowOutOf<Suite::Run> {
 public:
  using FlowOutOf<Suite::Run>::FlowOutOf;

  using KoxDirtyBitSet1 = NamedDirtyBits<Suite::Run>;
  KoxDirtyBitSet1& koxDirtyBitSet1() { return bits(); }

  using KoxIsRunDirtySet = DirtyKeys<Suite::Run, Attr::run>;
  using KoxKoxIsRunDirty = KoxIsRunDirtySet::Record;
  auto newKoxIsRunDirty(unsigned id, bool flag) { return keys<Attr::run>().newKey(id, flag); }
  void koxIsRunDirtyIs(unsigned id, bool flag) { keys<Attr::run>().keyIs(id, flag); }
  bool koxIsRunDirtyDel(unsigned id) { return keys<Attr::run>().keyDel(id); }
  // The iterator is taken by reference, so the call can move it and a temporary cannot be passed.
  bool koxIsRunDirtyDel(KoxIsRunDirtySet::Iterator& it) { return keys<Attr::run>().keyDel(it); }
};

}  // namespace Zorva
