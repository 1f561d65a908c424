// Looks up the row numbered PROBE_LOOKUP in a table numbered 258 and 260.
#include "tests/tables/probe.h"

template <>
inline constexpr auto Zorva::attributesOf<Probe> = rowsNumbered<258, 260>;

inline constexpr Kox::AttributeId found = Zorva::rowOf<Probe, PROBE_LOOKUP>.id;
