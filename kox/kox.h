// All of Kox.
#pragma once

#include "cell/cell_id.h"
#include "kox/attrlog/stream_adapter.h"
#include "kox/collections/hash_map.h"
#include "kox/collections/rb_tree_map.h"
#include "kox/core/exception.h"
#include "kox/core/scope_guard.h"
#include "kox/core/strep.h"
#include "kox/entity/entity.h"
