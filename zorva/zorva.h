// All of Zorva, and the Kox it stands on.
#pragma once

#include "kox/core/cxx20.h"

#include "kox/kox.h"
#include "zorva/attrlog/stream_adapters.h"
#include "zorva/introspection/entity_interfaces.h"
#include "zorva/introspection/generic_adapter.h"
#include "zorva/introspection/type_objects.h"
#include "zorva/introspection/value_interfaces.h"
#include "zorva/introspection/walk_interfaces.h"
#include "zorva/model/arg_index.h"
#include "zorva/model/config.h"
#include "zorva/model/dir.h"
#include "zorva/model/enumerations.h"
#include "zorva/model/script.h"
#include "zorva/model/suite.h"
#include "zorva/model/test.h"
#include "zorva/model/test_run.h"
#include "zorva/model/walks.h"

namespace Zorva {

// A program that reaches the types only by name uses no symbol of the library. Without this, the
// linker would leave the library out, and the types would never be registered.
[[gnu::used]] inline constexpr auto keepLibraryLinked = &Dir::_fwkType;

}  // namespace Zorva
