// Walking replicable trees and taking them apart. Nothing here recurses.
#pragma once

#include <functional>

#include "kox/attrlog/attr_log_type.h"

namespace Kox::NboAttrLog {

using EntityTest = std::function<bool(Entity&)>;

// The parent, unless it is dying or has no attribute-log interface.
Ptr<Entity> replicableParent(Entity const&);

// An entity and all the members below it, each after its owner.
Entities subtree(Entity& top);

// Appends what the entity refers to, if that is a copy: an entity that some link's peer has named.
void appendReferredCopies(Entity const&, Entities&);

// The entities and, once each, the members and copies that they lead to. The test may be null.
Entities withMembersAndCopies(Entities, EntityTest const& isLeftOut);

// Does what the entity's death would do to the entities it holds, and lets it die.
void takeApart(Entity&);

// Lets go of the entities. Those among them, their members and the copies they lead to that only
// cycles or pins would keep alive are taken apart: nobody else could reach them to do it. The
// search stops at entities that are known to be in use.
void letGo(Entities, EntityTest const& isInUse = nullptr) noexcept;

}  // namespace Kox::NboAttrLog
