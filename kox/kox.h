// All of Kox.
#pragma once

#include "kox/core/cxx20.h"

#include "cell/cell_id.h"
#include "kox/attrlog/cell_id_log.h"
#include "kox/attrlog/demuxer_manager.h"
#include "kox/attrlog/link.h"
#include "kox/attrlog/stream_adapter.h"
#include "kox/collections/hash_map.h"
#include "kox/collections/rb_tree_map.h"
#include "kox/core/exception.h"
#include "kox/core/scope_guard.h"
#include "kox/core/strep.h"
#include "kox/entity/dir.h"
#include "kox/entity/entity.h"
#include "kox/reflection/argument_list.h"
#include "kox/reflection/entity_walk.h"
#include "kox/reflection/generic_if_entity.h"
#include "kox/reflection/generic_value.h"
#include "kox/reflection/introspection_reactor.h"
#include "kox/reflection/kox_type.h"
#include "kox/reflection/text_form.h"
