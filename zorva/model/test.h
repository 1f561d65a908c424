#pragma once

#include "kox/core/cxx20.h"

#include "kox/entity/entity.h"

namespace Zorva {

// Something that can be run: the base of Script and Suite. Its setters are as told in dir.h.
class Test : public Kox::Entity {
 public:
  class Run;
  class NotifieeConst;
  class Notifiee;
  class _Type;
  class GenericIf_;
  class KoxNboAttrLogSa;

  struct Attr {
    static constexpr Kox::AttributeId description = 258, showLog = 259, interactive = 260,
                                      self = 261, saved = 262;
  };

  explicit Test(Kox::Name name);
  ~Test() override;

  static Kox::KoxType* _fwkType();
  Kox::KoxType* fwkType() const override { return _fwkType(); }
  Kox::String8 attributeString(Kox::AttributeId) const override;
  static Kox::AttrLogType const& _attrLogType();
  Kox::AttrLogType const* koxAttrLogType() const override { return &_attrLogType(); }

  Kox::Name const& fwkKey() const { return storedName(); }
  Kox::String8 description() const { return description_; }
  bool showLog() const { return showLog_; }
  bool interactive() const { return interactive_; }
  Kox::Ptr<Test> self() const { return const_cast<Test*>(this); }
  bool saved() const { return saved_; }

  virtual void descriptionIs(Kox::String8);
  virtual void showLogIs(bool);
  virtual void interactiveIs(bool);
  virtual void savedIs(bool);

 private:
  Kox::String8 description_;
  bool showLog_ = false;
  bool interactive_ = false;
  bool saved_ = false;
};

class Test::NotifieeConst : public Kox::ReactorOf<Test> {
 public:
  NotifieeConst() = default;

  virtual void onDescription() {}
  virtual void onShowLog() {}
  virtual void onInteractive() {}
  virtual void onSaved() {}

 protected:
  static constexpr Extension scriptExtension = 1, suiteExtension = 2;

  explicit NotifieeConst(Extension implemented) : ReactorOf(implemented) {}
};

class Test::Notifiee : public Test::NotifieeConst {};

}  // namespace Zorva
