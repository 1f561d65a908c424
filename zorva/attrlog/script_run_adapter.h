/*
 * Declares what replication needs for a Script::Run beyond the shared template: callbacks for
 * exitCode and argv, and a flow that records what is still owed of them. As exitCode is one value,
 * a single bit is enough for it, while argv has a bit for the collection and a set of keys for its
 * entries.
 */
#pragma once

#include "zorva/attrlog/stream_adapter_of.h"
#include "zorva/attrlog/test_run_adapter.h"

namespace Zorva {

// Replicates one Script::Run over one log. StreamAdapterOf describes the operations.
class Script::Run::KoxNboAttrLogSa : public StreamAdapterOf<Script::Run> {
 public:
  class FlowOut;

  KoxNboAttrLogSa(Kox_BitSet, Kox::Ptr<Script::Run> const&, unsigned creationWord,
                  Kox::Ptr<Out> const&, Kox::PtrInterface* channel);

  Kox::Ptr<FlowOut> flowOut() const;

  virtual void onExitCode();
  virtual void onArgv(ArgIndex index);

  void koxHandleArgvSerializeSing(ArgIndex index, Kox::String8 text, bool isRemoved);
  bool koxHandleArgvSerializeColl();
};

template <>
struct NamedDirtyBits<Script::Run> : DirtyBits<Script::Run> {
  using DirtyBits::DirtyBits;
  using Attr = Script::Run::Attr;

  void koxIsExitCodeDirtyIs(bool on) { set(Attr::exitCode, on); }
  void koxArgvHasSyncedIs(bool on) { set(Attr::argv, on); }
};

// Must follow the specialization above, since deriving from FlowOutOf<Script::Run> instantiates a
// base that hands out those bits.
class Script::Run::KoxNboAttrLogSa::FlowOut : public FlowOutOf<Script::Run> {
 public:
  using FlowOutOf<Script::Run>::FlowOutOf;

  using KoxDirtyBitSet1 = NamedDirtyBits<Script::Run>;
  KoxDirtyBitSet1& koxDirtyBitSet1() { return bits(); }

  using KoxIsArgvDirtySet = DirtyKeys<Script::Run, Attr::argv>;
  using KoxKoxIsArgvDirty = KoxIsArgvDirtySet::Record;
  auto newKoxIsArgvDirty(ArgIndex index, bool flag) {
    return keys<Attr::argv>().newKey(index, flag);
  }
  void koxIsArgvDirtyIs(ArgIndex index, bool flag) { keys<Attr::argv>().keyIs(index, flag); }
  bool koxIsArgvDirtyDel(ArgIndex index) { return keys<Attr::argv>().keyDel(index); }
  bool koxIsArgvDirtyDel(KoxIsArgvDirtySet::Iterator& it) { return keys<Attr::argv>().keyDel(it); }
};

}  // namespace Zorva
