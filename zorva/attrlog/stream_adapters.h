// The stream adapters of all nine entity types.
#pragma once

#include "zorva/attrlog/config_adapter.h"
#include "zorva/attrlog/dir_adapter.h"
#include "zorva/attrlog/script_adapter.h"
#include "zorva/attrlog/script_run_adapter.h"
#include "zorva/attrlog/suite_adapter.h"
#include "zorva/attrlog/suite_node_adapter.h"
#include "zorva/attrlog/suite_run_adapter.h"
#include "zorva/attrlog/test_adapter.h"
#include "zorva/attrlog/test_run_adapter.h"
#include "zorva/attrlog/values.h"
