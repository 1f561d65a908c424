// Walking replicable trees and taking them apart. Nothing here recurses.
#pragma once

#include "kox/attrlog/attr_log_type.h"

namespace Kox::NboAttrLog {

// The parent, unless it is dying or has no attribute-log interface.
Ptr<Entity> replicableParent(Entity const&);

// An entity and all the members below it, each after its owner.
Entities subtree(Entity& top);

// Does what the entity's death would do to the entities it holds, and lets it die.
void takeApart(Entity&);

// Lets go of the entities. Those of them and of their members that only cycles would keep alive
// are taken apart: nobody else could reach them to do it.
void letGo(Entities) noexcept;

}  // namespace Kox::NboAttrLog
