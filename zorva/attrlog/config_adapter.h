#pragma once

#include "zorva/attrlog/stream_adapter_of.h"

namespace Zorva {

// Replicates one Config over one log. StreamAdapterOf describes the operations.
class Config::KoxNboAttrLogSa : public StreamAdapterOf<Config> {
 public:
  class FlowOut;

  KoxNboAttrLogSa(Kox_BitSet, Kox::Ptr<Config> const&, unsigned creationWord, Kox::Ptr<Out> const&,
                  Kox::PtrInterface* channel);

  Kox::Ptr<FlowOut> flowOut() const;

  virtual void onIsNondestructing();
  virtual void onModTime();
};

template <>
struct NamedDirtyBits<Config> : DirtyBits<Config> {
  using DirtyBits::DirtyBits;
  using Attr = Config::Attr;

  void koxIsIsNondestructingDirtyIs(bool on) { set(Kox::FrameworkAttr::isNondestructing, on); }
  void koxIsModTimeDirtyIs(bool on) { set(Attr::modTime, on); }
};

class Config::KoxNboAttrLogSa::FlowOut : public FlowOutOf<Config> {
 public:
  using FlowOutOf<Config>::FlowOutOf;

  using KoxDirtyBitSet0 = NamedDirtyBits<Config>;
  KoxDirtyBitSet0& koxDirtyBitSet0() { return bits(); }
};

}  // namespace Zorva
