/*
 * Implements Config by handing its setter and its attribute names to shared helpers, and makes new
 * instances through a factory.
 */
#include "zorva/model/config.h"

#include "zorva/model/operations.h"

namespace Zorva {

Config::Config(Kox::Name name) : Entity(std::move(name)) {}

Kox::String8 Config::attributeString(Kox::AttributeId id) const { return attributeName(*this, id); }

void Config::modTimeIs(double const& value) { change<Attr::modTime>(*this, modTime_, value); }

Kox::Ptr<Config> configFactory(Kox::Name name) { return Kox::make<Config>(std::move(name)); }

}  // namespace Zorva
