// The reactors through which a host follows its entities.
#pragma once

#include "tests/simulation/host.h"

namespace Simulation {

// A weak reactor that tells the host of the entity's death, of every change of what it holds, and
// of some changes of its values.
Ptr<Entity::NotifieeConst> newWatcher(Host&, Entity&);

}  // namespace Simulation
