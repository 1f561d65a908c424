#pragma once

#include "tests/simulation/host.h"

namespace Simulation {

// Calls one of the entity's setters or collection operations with random arguments. Does nothing
// to null, or to an entity that the host may not write.
void makeChange(Host&, Ptr<Entity> const&);

}  // namespace Simulation
