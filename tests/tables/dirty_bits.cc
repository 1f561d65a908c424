// A table of PROBE_ROWS changing rows, given a flow's dirty bits.
#include "tests/tables/probe.h"
#include "zorva/attrlog/flow_out_of.h"

template <>
inline constexpr auto Zorva::attributesOf<Probe> =
    rowsFrom<Zorva::firstOwnAttr>(std::make_index_sequence<PROBE_ROWS>{});

template class Zorva::DirtyBits<Probe>;
