#pragma once

#include "kox/core/cxx20.h"

#include "zorva/model/test.h"

namespace Zorva {

// One execution of a test: the base of Script::Run and Suite::Run.
//
// A run holds its test, and a test holds its runs. So a test that has runs lives until they are
// removed, even when nothing else refers to it.
class Test::Run : public Kox::Entity {
 public:
  class NotifieeConst;
  class Notifiee;
  class _Type;
  class GenericIf_;
  class KoxNboAttrLogSa;

  struct Attr {
    static constexpr Kox::AttributeId id = 258, test = 259, startTime = 260, finishTime = 261,
                                      output = 262, result = 263, passCount = 264, failCount = 265;
  };

  enum Result : unsigned { none, passed, failed, skipped, interrupted };
  // The result with that number or that exact word. Anything else raises Kox::RangeException.
  static Result ResultInstance(unsigned number);
  static Result ResultInstance(Kox::String8 word);
  static Kox::KoxType* _fwkType_Result();
  class Result_GenericIf_;

  // The test may be null.
  Run(unsigned id, Kox::Ptr<Test> const& test);
  ~Run() override;

  static Kox::KoxType* _fwkType();
  Kox::KoxType* fwkType() const override { return _fwkType(); }
  Kox::String8 attributeString(Kox::AttributeId) const override;
  static Kox::AttrLogType const& _attrLogType();
  Kox::AttrLogType const* koxAttrLogType() const override { return &_attrLogType(); }
  Kox::String8 fwkKeyText() const override;

  unsigned fwkKey() const { return id_; }
  unsigned id() const { return id_; }
  Kox::Ptr<Test> test() const { return test_; }
  double startTime() const { return startTime_; }
  double finishTime() const { return finishTime_; }
  Kox::String8 output() const { return output_; }
  Result result() const { return result_; }
  unsigned passCount() const { return passCount_; }
  unsigned failCount() const { return failCount_; }

  virtual void startTimeIs(double const&);
  virtual void finishTimeIs(double const&);
  virtual void outputIs(Kox::String8);
  virtual void resultIs(Result);  // Takes any number, so that a newer peer's results survive.
  virtual void passCountIs(unsigned);
  virtual void failCountIs(unsigned);

 private:
  unsigned const id_;
  Kox::Ptr<Test> const test_;
  double startTime_ = 0.0;
  double finishTime_ = 0.0;
  Kox::String8 output_;
  Result result_ = none;
  unsigned passCount_ = 0;
  unsigned failCount_ = 0;
};

class Test::Run::NotifieeConst : public Kox::ReactorOf<Test::Run> {
 public:
  NotifieeConst() = default;

  virtual void onStartTime() {}
  virtual void onFinishTime() {}
  virtual void onOutput() {}
  virtual void onResult() {}
  virtual void onPassCount() {}
  virtual void onFailCount() {}

 protected:
  static constexpr Extension scriptRunExtension = 1, suiteRunExtension = 2;

  explicit NotifieeConst(Extension implemented) : ReactorOf(implemented) {}
};

class Test::Run::Notifiee : public Test::Run::NotifieeConst {};

}  // namespace Zorva
