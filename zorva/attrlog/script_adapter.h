/*
 * Adds to the shared adapter template what is particular to a Script: the callbacks for its argv
 * and runs, and a flow whose dirty marks can be reached by attribute. A change arrives at a
 * callback. What cannot be sent then is marked in the flow and goes out when the flow resumes.
 */
#pragma once

#include "zorva/attrlog/script_run_adapter.h"
#include "zorva/attrlog/stream_adapter_of.h"
#include "zorva/attrlog/test_adapter.h"

namespace Zorva {

// Replicates one Script over one log. StreamAdapterOf describes the operations.
class Script::KoxNboAttrLogSa : public StreamAdapterOf<Script> {
 public:
  class FlowOut;

  KoxNboAttrLogSa(Kox_BitSet, Kox::Ptr<Script> const&, unsigned creationWord, Kox::Ptr<Out> const&,
                  Kox::PtrInterface* channel);

  // Hides the flowOut of the base adapter, to answer the type that has the argv and run
  // operations.
  Kox::Ptr<FlowOut> flowOut() const;

  virtual void onArgv(ArgIndex index);
  virtual void onRun(unsigned id);

  void koxHandleArgvSerializeSing(ArgIndex index, Kox::String8 text, bool isRemoved);
  bool koxHandleArgvSerializeColl();

  void koxHandleRunSerializeSing(unsigned id, Kox::Ptr<Script::Run> const& member);
  bool koxHandleRunSerializeColl();
  AdapterPtr<Script::Run> runNboAttrLogAdapterIs(Kox_BitSet, Kox::Ptr<Script::Run> const&,
                                                 unsigned creationWord, Kox::Ptr<Out> const&,
                                                 Kox::PtrInterface* channel);
  // Answers null without looking the member up, so a null from here does not tell whether the
  // member has an adapter.
  AdapterPtr<Script::Run> runNboAttrLogAdapter(Kox::Ptr<Script::Run const> const&) const {
    return nullptr;
  }
  AdapterPtr<Script::Run> runNboAttrLogAdapterDel(Kox::Ptr<Script::Run> const&);
};

// Has to stand before FlowOut, whose base hands out these bits and is instantiated there. Each
// setter passes `on` to its attribute's bit unchanged.
template <>
struct NamedDirtyBits<Script> : DirtyBits<Script> {
  using DirtyBits::DirtyBits;
  using Attr = Script::Attr;

  void koxArgvHasSyncedIs(bool on) { set(Attr::argv, on); }
  void koxRunHasSyncedIs(bool on) { set(Attr::run, on); }
};

class Script::KoxNboAttrLogSa::FlowOut : public FlowOutOf<Script> {
 public:
  using FlowOutOf<Script>::FlowOutOf;

  using KoxDirtyBitSet1 = NamedDirtyBits<Script>;
  KoxDirtyBitSet1& koxDirtyBitSet1() { return bits(); }

  using KoxIsArgvDirtySet = DirtyKeys<Script, Attr::argv>;
  using KoxKoxIsArgvDirty = KoxIsArgvDirtySet::Record;
  auto newKoxIsArgvDirty(ArgIndex index, bool flag) {
    return keys<Attr::argv>().newKey(index, flag);
  }
  void koxIsArgvDirtyIs(ArgIndex index, bool flag) { keys<Attr::argv>().keyIs(index, flag); }
  bool koxIsArgvDirtyDel(ArgIndex index) { return keys<Attr::argv>().keyDel(index); }
  // Takes the iterator by reference, so that keyDel can change the caller's own while a loop drops
  // keys.
  bool koxIsArgvDirtyDel(KoxIsArgvDirtySet::Iterator& it) { return keys<Attr::argv>().keyDel(it); }

  using KoxIsRunDirtySet = DirtyKeys<Script, Attr::run>;
  using KoxKoxIsRunDirty = KoxIsRunDirtySet::Record;
  auto newKoxIsRunDirty(unsigned id, bool flag) { return keys<Attr::run>().newKey(id, flag); }
  void koxIsRunDirtyIs(unsigned id, bool flag) { keys<Attr::run>().keyIs(id, flag); }
  bool koxIsRunDirtyDel(unsigned id) { return keys<Attr::run>().keyDel(id); }
  bool koxIsRunDirtyDel(KoxIsRunDirtySet::Iterator& it) { return keys<Attr::run>().keyDel(it); }
};

}  // namespace Zorva
