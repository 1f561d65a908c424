/*
 * Declares how a Test reaches a log: the adapter reacts to its changes, and FlowOut keeps a dirty
 * bit for each attribute that is not sent yet. The bits are reached through NamedDirtyBits, whose
 * setters differ only in the attribute they write.
 */
#pragma once

#include "zorva/attrlog/stream_adapter_of.h"

namespace Zorva {

// Replicates one Test over one log. StreamAdapterOf describes the operations.
class Test::KoxNboAttrLogSa : public StreamAdapterOf<Test> {
 public:
  class FlowOut;

  KoxNboAttrLogSa(Kox_BitSet, Kox::Ptr<Test> const&, unsigned creationWord, Kox::Ptr<Out> const&,
                  Kox::PtrInterface* channel);

  Kox::Ptr<FlowOut> flowOut() const;

  virtual void onIsNondestructing();
  virtual void onDescription();
  virtual void onShowLog();
  virtual void onInteractive();
  virtual void onSaved();

  bool koxHandleDescriptionSerialize();
};

template <>
struct NamedDirtyBits<Test> : DirtyBits<Test> {
  using DirtyBits::DirtyBits;
  using Attr = Test::Attr;

  void koxIsIsNondestructingDirtyIs(bool on) { set(Kox::FrameworkAttr::isNondestructing, on); }
  void koxIsDescriptionDirtyIs(bool on) { set(Attr::description, on); }
  void koxIsShowLogDirtyIs(bool on) { set(Attr::showLog, on); }
  void koxIsInteractiveDirtyIs(bool on) { set(Attr::interactive, on); }
  void koxIsSavedDirtyIs(bool on) { set(Attr::saved, on); }
};

class Test::KoxNboAttrLogSa::FlowOut : public FlowOutOf<Test> {
 public:
  using FlowOutOf<Test>::FlowOutOf;

  using KoxDirtyBitSet0 = NamedDirtyBits<Test>;
  // Answers a reference, so a setter called on the result alters this flow's own bits.
  KoxDirtyBitSet0& koxDirtyBitSet0() { return bits(); }
};

}  // namespace Zorva
