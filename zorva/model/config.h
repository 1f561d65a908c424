/*
 * Declares an entity with one attribute of its own, `modTime`, and the reactor classes that watch
 * it. A change goes in through `modTimeIs` and comes out as a call of `onModTime`.
 */
#pragma once

#include "kox/core/cxx20.h"

#include "kox/entity/entity.h"

namespace Zorva {

// The configuration of a catalogue.
class Config : public Kox::Entity {
 public:
  class NotifieeConst;
  class Notifiee;
  class _Type;
  class GenericIf_;
  class KoxNboAttrLogSa;

  struct Attr {
    static constexpr Kox::AttributeId modTime = 258;
  };

  explicit Config(Kox::Name name);

  static Kox::KoxType* _fwkType();
  Kox::KoxType* fwkType() const override { return _fwkType(); }
  Kox::String8 attributeString(Kox::AttributeId) const override;
  static Kox::AttrLogType const& _attrLogType();
  Kox::AttrLogType const* koxAttrLogType() const override { return &_attrLogType(); }

  double modTime() const { return modTime_; }
  void modTimeIs(double const&);

 private:
  // Setting 0.0 on a new Config is no change, so no reactor is called.
  double modTime_ = 0.0;
};

class Config::NotifieeConst : public Kox::ReactorOf<Config> {
 public:
  // Carries no value, so a reactor reads the new one from the entity.
  virtual void onModTime() {}
};

class Config::Notifiee : public Config::NotifieeConst {};

// A new Config, held by the result alone.
Kox::Ptr<Config> configFactory(Kox::Name name);

}  // namespace Zorva
