#include "zorva/model/test_run.h"

#include <string>

#include "zorva/model/operations.h"

namespace Zorva {

Test::Run::Run(unsigned id, Kox::Ptr<Test> const& test) : Entity({}), id_(id), test_(test) {}
Test::Run::~Run() { detachReactors(); }

Kox::String8 Test::Run::attributeString(Kox::AttributeId id) const {
  return attributeName(*this, id);
}
Kox::String8 Test::Run::fwkKeyText() const { return std::to_string(id_); }

void Test::Run::startTimeIs(double const& value) {
  change<Attr::startTime>(*this, startTime_, value);
}
void Test::Run::finishTimeIs(double const& value) {
  change<Attr::finishTime>(*this, finishTime_, value);
}
void Test::Run::outputIs(Kox::String8 value) {
  change<Attr::output>(*this, output_, std::move(value));
}
void Test::Run::resultIs(Result value) { change<Attr::result>(*this, result_, value); }
void Test::Run::passCountIs(unsigned value) { change<Attr::passCount>(*this, passCount_, value); }
void Test::Run::failCountIs(unsigned value) { change<Attr::failCount>(*this, failCount_, value); }

}  // namespace Zorva
