/*
 * Declares the replication of a Test::Run: a notice for each attribute named here and, in FlowOut,
 * a dirty bit to remember each one that is still unsent. No keys are kept, since nothing here is a
 * collection.
 */
#pragma once

#include "zorva/attrlog/stream_adapter_of.h"

namespace Zorva {

// Replicates one Test::Run over one log. StreamAdapterOf describes the operations.
class Test::Run::KoxNboAttrLogSa : public StreamAdapterOf<Test::Run> {
 public:
  class FlowOut;

  KoxNboAttrLogSa(Kox_BitSet, Kox::Ptr<Test::Run> const&, unsigned creationWord,
                  Kox::Ptr<Out> const&, Kox::PtrInterface* channel);

  Kox::Ptr<FlowOut> flowOut() const;

  // Overriding one of these changes what a notice does, but not koxHandleOutputSerialize(), which
  // is not virtual and can be called directly.
  virtual void onIsNondestructing();
  virtual void onStartTime();
  virtual void onFinishTime();
  virtual void onOutput();
  virtual void onResult();
  virtual void onPassCount();
  virtual void onFailCount();

  bool koxHandleOutputSerialize();
};

template <>
struct NamedDirtyBits<Test::Run> : DirtyBits<Test::Run> {
  using DirtyBits::DirtyBits;
  using Attr = Test::Run::Attr;

  void koxIsIsNondestructingDirtyIs(bool on) { set(Kox::FrameworkAttr::isNondestructing, on); }
  void koxIsStartTimeDirtyIs(bool on) { set(Attr::startTime, on); }
  void koxIsFinishTimeDirtyIs(bool on) { set(Attr::finishTime, on); }
  // Marks the text as a whole; this bit cannot tell how much of it has gone out.
  void koxIsOutputDirtyIs(bool on) { set(Attr::output, on); }
  void koxIsResultDirtyIs(bool on) { set(Attr::result, on); }
  void koxIsPassCountDirtyIs(bool on) { set(Attr::passCount, on); }
  void koxIsFailCountDirtyIs(bool on) { set(Attr::failCount, on); }
};

class Test::Run::KoxNboAttrLogSa::FlowOut : public FlowOutOf<Test::Run> {
 public:
  using FlowOutOf<Test::Run>::FlowOutOf;

  using KoxDirtyBitSet0 = NamedDirtyBits<Test::Run>;
  KoxDirtyBitSet0& koxDirtyBitSet0() { return bits(); }
};

}  // namespace Zorva
