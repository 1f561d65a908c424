#pragma once

#include "kox/reflection/introspection_reactor.h"

namespace Zorva {

// Describes the namespace and all its types to the reactor. Only the module initialiser may.
[[gnu::visibility("hidden")]] void registerTypes(Kox::IntrospectionReactor& reactor);

}  // namespace Zorva
