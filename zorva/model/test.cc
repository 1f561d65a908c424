#include "zorva/model/test.h"

#include "zorva/model/operations.h"

namespace Zorva {

Test::Test(Kox::Name name) : Entity(std::move(name)) {}
Test::~Test() { detachReactors(); }

Kox::String8 Test::attributeString(Kox::AttributeId id) const { return attributeName(*this, id); }

void Test::descriptionIs(Kox::String8 value) {
  change<Attr::description>(*this, description_, std::move(value));
}
void Test::showLogIs(bool value) { change<Attr::showLog>(*this, showLog_, value); }
void Test::interactiveIs(bool value) { change<Attr::interactive>(*this, interactive_, value); }
void Test::savedIs(bool value) { change<Attr::saved>(*this, saved_, value); }

}  // namespace Zorva
