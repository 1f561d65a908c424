/*
 * Pairs a Suite's adapter with the record of what a log is still owed. The adapter sends a change
 * or marks it dirty, and FlowOut keeps the marks: one bit for each of node, run and execution,
 * plus a separate set of dirty keys for each of the two collections. The functions in FlowOut and
 * NamedDirtyBits only put attribute names on generic storage and add no state of their own.
 */
#pragma once

#include "zorva/attrlog/stream_adapter_of.h"
#include "zorva/attrlog/suite_node_adapter.h"
#include "zorva/attrlog/suite_run_adapter.h"
#include "zorva/attrlog/test_adapter.h"

namespace Zorva {

// Replicates one Suite over one log. StreamAdapterOf describes the operations.
class Suite::KoxNboAttrLogSa : public StreamAdapterOf<Suite> {
 public:
  class FlowOut;

  KoxNboAttrLogSa(Kox_BitSet, Kox::Ptr<Suite> const&, unsigned creationWord, Kox::Ptr<Out> const&,
                  Kox::PtrInterface* channel);

  // Hides the inherited flowOut() rather than overriding it, so a call through a base adapter
  // still answers the base's flow type.
  Kox::Ptr<FlowOut> flowOut() const;

  virtual void onNode(unsigned id);
  virtual void onRun(unsigned id);
  virtual void onExecution();

  void koxHandleNodeSerializeSing(unsigned id, Kox::Ptr<Suite::Node> const& member);
  bool koxHandleNodeSerializeColl();
  AdapterPtr<Suite::Node> nodeNboAttrLogAdapterIs(Kox_BitSet, Kox::Ptr<Suite::Node> const&,
                                                  unsigned creationWord, Kox::Ptr<Out> const&,
                                                  Kox::PtrInterface* channel);
  AdapterPtr<Suite::Node> nodeNboAttrLogAdapter(Kox::Ptr<Suite::Node const> const&) const {
    return nullptr;
  }
  AdapterPtr<Suite::Node> nodeNboAttrLogAdapterDel(Kox::Ptr<Suite::Node> const&);

  void koxHandleRunSerializeSing(unsigned id, Kox::Ptr<Suite::Run> const& member);
  bool koxHandleRunSerializeColl();
  AdapterPtr<Suite::Run> runNboAttrLogAdapterIs(Kox_BitSet, Kox::Ptr<Suite::Run> const&,
                                                unsigned creationWord, Kox::Ptr<Out> const&,
                                                Kox::PtrInterface* channel);
  AdapterPtr<Suite::Run> runNboAttrLogAdapter(Kox::Ptr<Suite::Run const> const&) const {
    return nullptr;
  }
  AdapterPtr<Suite::Run> runNboAttrLogAdapterDel(Kox::Ptr<Suite::Run> const&);
};

// Has to stand above FlowOut, as a specialization must be declared before any use that would
// instantiate the template.
template <>
struct NamedDirtyBits<Suite> : DirtyBits<Suite> {
  using DirtyBits::DirtyBits;
  using Attr = Suite::Attr;

  // Works in the same sense as the execution setter despite the name: `on` goes into the node bit
  // as given, not inverted.
  void koxNodeHasSyncedIs(bool on) { set(Attr::node, on); }
  void koxRunHasSyncedIs(bool on) { set(Attr::run, on); }
  void koxIsExecutionDirtyIs(bool on) { set(Attr::execution, on); }
};

class Suite::KoxNboAttrLogSa::FlowOut : public FlowOutOf<Suite> {
 public:
  using FlowOutOf<Suite>::FlowOutOf;

  using KoxDirtyBitSet1 = NamedDirtyBits<Suite>;
  KoxDirtyBitSet1& koxDirtyBitSet1() { return bits(); }

  using KoxIsNodeDirtySet = DirtyKeys<Suite, Attr::node>;
  using KoxKoxIsNodeDirty = KoxIsNodeDirtySet::Record;
  auto newKoxIsNodeDirty(unsigned id, bool flag) { return keys<Attr::node>().newKey(id, flag); }
  // Node and run keys are kept apart: koxIsNodeDirtyIs(7, true) leaves run 7 as it was.
  void koxIsNodeDirtyIs(unsigned id, bool flag) { keys<Attr::node>().keyIs(id, flag); }
  bool koxIsNodeDirtyDel(unsigned id) { return keys<Attr::node>().keyDel(id); }
  bool koxIsNodeDirtyDel(KoxIsNodeDirtySet::Iterator& it) { return keys<Attr::node>().keyDel(it); }

  using KoxIsRunDirtySet = DirtyKeys<Suite, Attr::run>;
  using KoxKoxIsRunDirty = KoxIsRunDirtySet::Record;
  auto newKoxIsRunDirty(unsigned id, bool flag) { return keys<Attr::run>().newKey(id, flag); }
  void koxIsRunDirtyIs(unsigned id, bool flag) { keys<Attr::run>().keyIs(id, flag); }
  bool koxIsRunDirtyDel(unsigned id) { return keys<Attr::run>().keyDel(id); }
  bool koxIsRunDirtyDel(KoxIsRunDirtySet::Iterator& it) { return keys<Attr::run>().keyDel(it); }
};

}  // namespace Zorva
