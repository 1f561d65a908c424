#pragma once

#include "kox/reflection/kox_attr.h"

namespace Zorva {

// The descriptor of one of entity type T's own attributes that can change, as it was looked up when
// the library loaded. Null for any other number, and when the library is not registered.
template <class T>
Kox::KoxAttr const* cachedDescriptor(Kox::AttributeId id);

}  // namespace Zorva
