/*
 * Declares the adapter that replicates a Suite::Node, and the flow that remembers which of its
 * attributes are still unsent. There are no collections here, so one dirty bit for each attribute
 * is the whole record that FlowOut names.
 */
#pragma once

#include "zorva/attrlog/stream_adapter_of.h"

namespace Zorva {

// Replicates one Suite::Node over one log. StreamAdapterOf describes the operations.
class Suite::Node::KoxNboAttrLogSa : public StreamAdapterOf<Suite::Node> {
 public:
  class FlowOut;

  KoxNboAttrLogSa(Kox_BitSet, Kox::Ptr<Suite::Node> const&, unsigned creationWord,
                  Kox::Ptr<Out> const&, Kox::PtrInterface* channel);

  Kox::Ptr<FlowOut> flowOut() const;

  virtual void onIsNondestructing();
  virtual void onPath();
  virtual void onEnabled();

  bool koxHandlePathSerialize();
};

template <>
struct NamedDirtyBits<Suite::Node> : DirtyBits<Suite::Node> {
  using DirtyBits::DirtyBits;
  using Attr = Suite::Node::Attr;

  // This identifier comes from Kox::FrameworkAttr, the two below from Suite::Node's own Attr, yet
  // all three select a bit in the same set.
  void koxIsIsNondestructingDirtyIs(bool on) { set(Kox::FrameworkAttr::isNondestructing, on); }
  void koxIsPathDirtyIs(bool on) { set(Attr::path, on); }
  void koxIsEnabledDirtyIs(bool on) { set(Attr::enabled, on); }
};

class Suite::Node::KoxNboAttrLogSa::FlowOut : public FlowOutOf<Suite::Node> {
 public:
  using FlowOutOf<Suite::Node>::FlowOutOf;

  using KoxDirtyBitSet0 = NamedDirtyBits<Suite::Node>;
  KoxDirtyBitSet0& koxDirtyBitSet0() { return bits(); }
};

}  // namespace Zorva
